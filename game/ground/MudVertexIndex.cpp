#include "game/ground/MudVertexIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace eng;

void MudVertexIndex::Build(const std::vector<Vec3>& local, int perCell) {
  count_ = int(local.size());
  cellStart_.assign(2, 0);
  cellVerts_.clear();
  vertCell_.clear();
  nx_ = nz_ = 1;
  if (count_ == 0) {
    boxMin_.assign(1, Vec3{});
    boxMax_.assign(1, Vec3{});
    lowerBound_.assign(1, 0.f);
    isDirty_.assign(1, 0);
    dirty_.clear();
    dirty_.reserve(1);
    return;
  }
  float maxX = local[0].x, maxZ = local[0].z;
  minX_ = local[0].x, minZ_ = local[0].z;
  for (const Vec3& v : local) {
    minX_ = std::min(minX_, v.x), maxX = std::max(maxX, v.x);
    minZ_ = std::min(minZ_, v.z), maxZ = std::max(maxZ, v.z);
  }
  // Square-ish cells of about perCell vertices over the layout's rectangle.
  const float w = maxX - minX_, d = maxZ - minZ_;
  const float cells = std::max(1.f, float(count_) / float(std::max(perCell, 1)));
  if (w > 0 && d > 0) {
    const float side = std::sqrt(w * d / cells);
    nx_ = std::clamp(int(std::ceil(w / side)), 1, 1024);
    nz_ = std::clamp(int(std::ceil(d / side)), 1, 1024);
  } else if (w > 0) {
    nx_ = std::clamp(int(cells), 1, 1024);
  } else if (d > 0) {
    nz_ = std::clamp(int(cells), 1, 1024);
  }
  invCellX_ = w > 0 ? float(nx_) / w : 0.f;
  invCellZ_ = d > 0 ? float(nz_) / d : 0.f;

  const int n = nx_ * nz_;
  cellStart_.assign(size_t(n) + 1, 0);
  vertCell_.resize(size_t(count_));
  for (int i = 0; i < count_; ++i) {
    const int c = CellOf(local[size_t(i)].x, local[size_t(i)].z);
    vertCell_[size_t(i)] = c;
    ++cellStart_[size_t(c) + 1];
  }
  for (int c = 0; c < n; ++c) cellStart_[size_t(c) + 1] += cellStart_[size_t(c)];
  cellVerts_.resize(size_t(count_));
  std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (int i = 0; i < count_; ++i) cellVerts_[size_t(fill[size_t(vertCell_[size_t(i)])]++)] = i;

  boxMin_.assign(size_t(n), Vec3{});
  boxMax_.assign(size_t(n), Vec3{});
  lowerBound_.assign(size_t(n), 0.f);
  isDirty_.assign(size_t(n), 0);
  dirty_.clear();
  dirty_.reserve(size_t(n));
  for (int c = 0; c < n; ++c) RefreshCell(c, local);
}

int MudVertexIndex::CellOf(float x, float z) const {
  const int cx = std::clamp(int((x - minX_) * invCellX_), 0, nx_ - 1);
  const int cz = std::clamp(int((z - minZ_) * invCellZ_), 0, nz_ - 1);
  return cz * nx_ + cx;
}

void MudVertexIndex::CellRange(float xmin, float xmax, float zmin, float zmax, int& x0, int& x1, int& z0,
                               int& z1) const {
  // One cell of slack on each side: a vertex sitting on a cell edge may have been bucketed into
  // either neighbour by rounding.
  auto lo = [](float v, float mn, float inv, int n) {
    if (!(inv > 0)) return 0;
    return std::clamp(int(std::floor((v - mn) * inv)) - 1, 0, n - 1);
  };
  auto hi = [](float v, float mn, float inv, int n) {
    if (!(inv > 0)) return n - 1;
    return std::clamp(int(std::floor((v - mn) * inv)) + 1, 0, n - 1);
  };
  x0 = lo(xmin, minX_, invCellX_, nx_), x1 = hi(xmax, minX_, invCellX_, nx_);
  z0 = lo(zmin, minZ_, invCellZ_, nz_), z1 = hi(zmax, minZ_, invCellZ_, nz_);
}

void MudVertexIndex::RefreshCell(int c, const std::vector<Vec3>& local) {
  const int b = cellStart_[size_t(c)], e = cellStart_[size_t(c) + 1];
  if (b == e) return;
  Vec3 mn = local[size_t(cellVerts_[size_t(b)])], mx = mn;
  for (int k = b + 1; k < e; ++k) {
    const Vec3& v = local[size_t(cellVerts_[size_t(k)])];
    mn = Vec3::Min(mn, v);
    mx = Vec3::Max(mx, v);
  }
  boxMin_[size_t(c)] = mn;
  boxMax_[size_t(c)] = mx;
}

void MudVertexIndex::Touch(int i) {
  if (i < 0 || i >= count_) return;
  const int c = vertCell_[size_t(i)];
  if (!isDirty_[size_t(c)]) {
    isDirty_[size_t(c)] = 1;
    dirty_.push_back(c);  // capacity reserved for every cell in Build
  }
}

void MudVertexIndex::Refresh(const std::vector<Vec3>& local) {
  for (int c : dirty_) {
    RefreshCell(c, local);
    isDirty_[size_t(c)] = 0;
  }
  dirty_.clear();
}

bool MudVertexIndex::LocalMinMax(Vec3& mn, Vec3& mx) const {
  bool any = false;
  for (int c = 0; c < cellCount(); ++c) {
    if (cellStart_[size_t(c)] == cellStart_[size_t(c) + 1]) continue;  // empty cells keep no box
    if (!any) {
      mn = boxMin_[size_t(c)], mx = boxMax_[size_t(c)];
      any = true;
    } else {
      mn = Vec3::Min(mn, boxMin_[size_t(c)]);
      mx = Vec3::Max(mx, boxMax_[size_t(c)]);
    }
  }
  return any;
}

int MudVertexIndex::Nearest(const std::vector<Vec3>& local, const Mat4& M, Vec3 w) {
  if (count_ == 0 || int(local.size()) != count_) return -1;
  const int n = cellCount();
  // Lower bound of the world distance to each cell: the cell's local box taken to world space as
  // an axis-aligned box (centre and |M| times the half sizes), grown a little so float rounding in
  // the vertices' own transforms can never put one of them outside it.
  int start = -1;
  float startLb = std::numeric_limits<float>::infinity();
  for (int c = 0; c < n; ++c) {
    if (cellStart_[size_t(c)] == cellStart_[size_t(c) + 1]) {
      lowerBound_[size_t(c)] = std::numeric_limits<float>::infinity();
      continue;
    }
    const Vec3 lc = (boxMin_[size_t(c)] + boxMax_[size_t(c)]) * 0.5f;
    const Vec3 le = (boxMax_[size_t(c)] - boxMin_[size_t(c)]) * 0.5f;
    const Vec3 wc = M.MultiplyPoint3x4(lc);
    float lb2 = 0.f;
    for (int r = 0; r < 3; ++r) {
      const float ext = std::fabs(M(r, 0)) * le.x + std::fabs(M(r, 1)) * le.y + std::fabs(M(r, 2)) * le.z;
      const float ctr = r == 0 ? wc.x : r == 1 ? wc.y : wc.z;
      const float p = r == 0 ? w.x : r == 1 ? w.y : w.z;
      const float slack = 1e-4f * (1.f + std::fabs(ctr) + ext);
      const float gap = std::fabs(p - ctr) - (ext + slack);
      if (gap > 0) lb2 += gap * gap;
    }
    lb2 *= 0.9999f;
    lowerBound_[size_t(c)] = lb2;
    if (lb2 < startLb) startLb = lb2, start = c;
  }
  int best = -1;
  float bestD = std::numeric_limits<float>::infinity();
  auto scan = [&](int c) {
    for (int k = cellStart_[size_t(c)]; k < cellStart_[size_t(c) + 1]; ++k) {
      const int i = cellVerts_[size_t(k)];
      const float d = (M.MultiplyPoint3x4(local[size_t(i)]) - w).sqrMagnitude();
      // Ties go to the lower index, as in a walk in index order.
      if (d < bestD || (d == bestD && i < best)) bestD = d, best = i;
    }
  };
  if (start < 0) return -1;
  scan(start);
  // Best only shrinks, so a cell left out here could never have won later either.
  for (int c = 0; c < n; ++c)
    if (c != start && lowerBound_[size_t(c)] <= bestD) scan(c);
  return best;
}
