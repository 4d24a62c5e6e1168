#pragma once
// A bucket grid over a deformable surface's rest layout, on its local X/Z plane.
//
// The mud and water editors only ever change a vertex's local height, so each vertex's local X and
// Z stay where the mesh had them and a 2D grid built once at start stays valid for the life of the
// patch. Each cell lists its vertices in index order and keeps the local box around them (X/Z from
// the rest layout, Y kept up to date as the editors move heights), which gives a safe lower bound
// on the world distance from any point to the cell.
//
// Everything is allocated in Build; the queries allocate nothing.
#include <cstdint>
#include <vector>

#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"

class MudVertexIndex {
 public:
  // Buckets `local` (the surface's vertices in its local space). About `perCell` vertices a cell.
  void Build(const std::vector<eng::Vec3>& local, int perCell = 48);
  bool empty() const { return count_ == 0; }
  int cellCount() const { return int(cellStart_.size()) - 1; }

  // The first vertex (lowest index) with the smallest squared world distance to `w`, where the
  // world position of vertex i is toWorld.MultiplyPoint3x4(local[i]) and the distance is
  // (world - w).sqrMagnitude(): the same numbers a walk over the whole array compares, so the
  // same vertex wins. -1 when there are no vertices.
  int Nearest(const std::vector<eng::Vec3>& local, const eng::Mat4& toWorld, eng::Vec3 w);

  // Calls f(i) for every vertex whose local X and Z lie within `r` of (x, z) (boundaries
  // included, with a little slack), cell by cell; within a cell in index order.
  template <class F> void ForEachNear(float x, float z, float r, F&& f) const {
    int x0, x1, z0, z1;
    CellRange(x - r, x + r, z - r, z + r, x0, x1, z0, z1);
    for (int cz = z0; cz <= z1; ++cz)
      for (int cx = x0; cx <= x1; ++cx) {
        const int c = cz * nx_ + cx;
        for (int k = cellStart_[size_t(c)]; k < cellStart_[size_t(c) + 1]; ++k) f(cellVerts_[size_t(k)]);
      }
  }

  // Vertex i's height changed: its cell's height range is refreshed by the next Refresh().
  void Touch(int i);
  // Recomputes the height range of every touched cell.
  void Refresh(const std::vector<eng::Vec3>& local);
  // The local min and max over every vertex, as the union of the cells' boxes (exactly a walk's
  // result: min and max do not round). Valid after Refresh; false when there are no vertices.
  bool LocalMinMax(eng::Vec3& mn, eng::Vec3& mx) const;

 private:
  int CellOf(float x, float z) const;
  void CellRange(float xmin, float xmax, float zmin, float zmax, int& x0, int& x1, int& z0, int& z1) const;
  void RefreshCell(int c, const std::vector<eng::Vec3>& local);

  int count_ = 0;
  int nx_ = 1, nz_ = 1;
  float minX_ = 0, minZ_ = 0, invCellX_ = 0, invCellZ_ = 0;
  std::vector<int> cellStart_;   // nx*nz + 1 offsets into cellVerts_
  std::vector<int> cellVerts_;   // vertex indices, grouped by cell, index order within a cell
  std::vector<int> vertCell_;    // cell of each vertex
  std::vector<eng::Vec3> boxMin_, boxMax_;  // local box of each cell's vertices
  std::vector<float> lowerBound_;           // scratch: squared world distance lower bound per cell
  std::vector<int> dirty_;                  // touched cells
  std::vector<uint8_t> isDirty_;
};
