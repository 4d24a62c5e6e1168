#include "game/ground/VertexEditer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

using namespace eng;

void VertexEditer::Start() {
  currentVertex = -1;
  MeshFilter* mf = GetComponent<MeshFilter>();
  if (!mf || !mf->mesh) return;
  // Our own copy: other patches made from the same mesh keep their shape.
  myMesh = std::make_shared<Mesh>(*mf->mesh);
  myMesh->name = mf->mesh->name + " (Mud)";
  mf->mesh = myMesh;
  vertices = myMesh->vertices();
  const Mat4 M = transform()->localToWorldMatrix();
  verticesStart.resize(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) verticesStart[i] = M.MultiplyPoint3x4(vertices[i]).y;
  index_.Build(vertices);
  copies_.clear();
  copies_.reserve(vertices.size());
  // Which triangles each vertex is a corner of, so a rut renormalises only its neighbourhood.
  const std::vector<int>& tri = myMesh->triangles();
  const size_t n = vertices.size();
  faceStart_.assign(n + 1, 0);
  if (myMesh->Valid()) {
    for (int v : tri) ++faceStart_[size_t(v) + 1];
    for (size_t i = 0; i < n; ++i) faceStart_[i + 1] += faceStart_[i];
    faces_.assign(tri.size(), 0);
    std::vector<int> fill(faceStart_.begin(), faceStart_.end() - 1);
    for (size_t k = 0; k < tri.size(); ++k) faces_[size_t(fill[size_t(tri[k])]++)] = int(k / 3);
  } else {
    faces_.clear();
  }
  if (myMesh->normals().size() != n) myMesh->RecalculateNormals();
  LookWet();
  moved_.clear();
  moved_.reserve(n);
  movedMark_.assign(n, 0);
  normalMark_.assign(n, 0);
  batch_ = 1;
}

void VertexEditer::LookWet() {
  // Mud is wet: glossy, where the lit material's default roughness would make it look like dry
  // earth. A roughness the designer set on the material is kept.
  Renderer* r = GetComponent<Renderer>();
  if (!r || !r->sharedMaterial() || !r->sharedMaterial()->HasProperty("_Roughness")) return;
  const float preset = r->sharedMaterial()->GetFloat("_Roughness");
  if (std::fabs(preset - kDryRoughness) > 1e-4f) return;
  r->material()->SetFloat("_Roughness", kWetRoughness);
}

void VertexEditer::RecomputeNormals() {
  std::vector<Vec3>& normals = myMesh->EditNormals();
  const std::vector<Vec3>& v = myMesh->vertices();
  const std::vector<int>& tri = myMesh->triangles();
  if (normals.size() != v.size() || faceStart_.size() != v.size() + 1) {
    moved_.clear();
    return;
  }
  for (int m : moved_)
    for (int f = faceStart_[size_t(m)]; f < faceStart_[size_t(m) + 1]; ++f)
      for (int corner = 0; corner < 3; ++corner) {
        const int k = tri[size_t(faces_[size_t(f)]) * 3 + size_t(corner)];
        if (normalMark_[size_t(k)] == batch_) continue;
        normalMark_[size_t(k)] = batch_;
        // Area-weighted sum of the face normals round k, fronts clockwise as in Mesh.
        Vec3 sum;
        for (int g = faceStart_[size_t(k)]; g < faceStart_[size_t(k) + 1]; ++g) {
          const size_t t = size_t(faces_[size_t(g)]) * 3;
          const Vec3& a = v[size_t(tri[t])];
          sum += Vec3::Cross(v[size_t(tri[t + 1])] - a, v[size_t(tri[t + 2])] - a);
        }
        normals[size_t(k)] = sum.sqrMagnitude() > 0 ? sum.normalized() : Vec3::up();
      }
  moved_.clear();
  ++batch_;
}

void VertexEditer::CacheFrame() {
  toWorld_ = transform()->localToWorldMatrix();
  toLocal_ = toWorld_.inverse();
}

void VertexEditer::SetHeight(int i, float y) {
  vertices[size_t(i)].y = y;
  if (myMesh && size_t(i) < myMesh->EditVertices().size()) myMesh->EditVertices()[size_t(i)].y = y;
  index_.Touch(i);
  changed_ = true;
  if (size_t(i) < movedMark_.size() && movedMark_[size_t(i)] != batch_) {
    movedMark_[size_t(i)] = batch_;
    moved_.push_back(i);
  }
}

void VertexEditer::Upload() {
  if (!changed_ || !myMesh) return;
  RecomputeNormals();
  myMesh->MarkModified();
  index_.Refresh(vertices);
  // The index's cell boxes already hold every vertex, so the bounds come from them instead of
  // another walk over the array (the drawn array is this working copy, vertex for vertex).
  Vec3 mn, mx;
  if (myMesh->vertices().size() == vertices.size() && index_.LocalMinMax(mn, mx))
    myMesh->SetBounds(Bounds::FromMinMax(mn, mx));
  else
    myMesh->RecalculateBounds();
  changed_ = false;
}

void VertexEditer::ApplyMud(Transform* other, float speed, float performance, float radiuss) {
  (void)speed, (void)performance;
  if (!other) return;
  radius = radiuss;
  tpos = other->position();
  mywhel = other;
  if (!myMesh || vertices.empty()) return;
  CacheFrame();
  // The vertex nearest to the wheel (world distance; the lowest index wins a tie).
  const int nearest = index_.Nearest(vertices, toWorld_, tpos);
  if (nearest < 0) return;
  const Vec3 P = vertices[size_t(nearest)];
  // It and its seam copies, in index order. Each one is checked when its turn comes, as an
  // earlier pass may have moved it.
  copies_.clear();
  constexpr float kSlack = 2e-5f;
  index_.ForEachNear(P.x, P.z, kSlack, [&](int k) {
    const Vec3& v = vertices[size_t(k)];
    if (std::fabs(v.x - P.x) <= kSlack && std::fabs(v.z - P.z) <= kSlack) copies_.push_back(k);
  });
  std::sort(copies_.begin(), copies_.end());
  for (int k : copies_) {
    if ((vertices[size_t(k)] - P).sqrMagnitude() < kSeamSqr) {
      currentVertex = k;
      DoitAt(k);
    }
  }
  Upload();
}

void VertexEditer::effectMud(int x, float speed) {
  currentVertex = x;
  Doit(speed);
}

void VertexEditer::Doit(float speed) {
  (void)speed;
  if (!myMesh) return;
  CacheFrame();
  DoitAt(currentVertex);
  Upload();
}

bool VertexEditer::DoitAt(int c) {
  // Nothing to do without a vertex, or where the rut is already deep enough.
  if (c < 0 || size_t(c) >= vertices.size()) return false;
  if (toWorld_.MultiplyPoint3x4(vertices[size_t(c)]).y <= verticesStart[size_t(c)] - kDeepEnough) return false;
  const float H = tpos.y, R = radius;
  // Rut: down to the tyre's bottom.
  SetHeight(c, toLocal_.MultiplyPoint3x4(Vec3{0.f, H - R, 0.f}).y);
  // Ridge ahead of the wheel, up to the tyre's top, falling off with local distance. The
  // corner's own seam copies (same local X/Z) are not ridge material: they get the rut in their
  // own pass, so the seam stays closed.
  const Vec3 vc = vertices[size_t(c)];
  const Vec3 fwd = mywhel ? mywhel->forward() : Vec3::forward();
  index_.ForEachNear(vc.x, vc.z, 1.f, [&](int j) {
    if (j == c) return;
    const Vec3 vj = vertices[size_t(j)];
    if (std::fabs(vj.x - vc.x) < 1e-5f && std::fabs(vj.z - vc.z) < 1e-5f) return;
    const float d = Vec3::Distance(vj, vc);
    if (!(d < 1.f)) return;
    const Vec3 wj = toWorld_.MultiplyPoint3x4(vj);
    if (!(Vec3::Dot(wj - tpos, fwd) > 0.f)) return;
    if (!(wj.y < verticesStart[size_t(j)] + kRidgeCap)) return;
    SetHeight(j, (1.f - d) * toLocal_.MultiplyPoint3x4(Vec3{wj.x, H + R, wj.z}).y);
  });
  return true;
}

ENG_REGISTER(VertexEditer) {
  r.field("currentVertex", &VertexEditer::currentVertex)
      .field("radius", &VertexEditer::radius)
      .field("tpos", &VertexEditer::tpos)
      .op("Doit", &VertexEditer::Doit);
}
