/*
 * Guards access to a list of points and turns it into bounds and a triangle ribbon. Both bounds
 * and BuildRibbon read the points through the same matrix, identity in world space and the
 * object's localToWorldMatrix otherwise, so they agree on where the line lies. The ribbon depends
 * on the camera position, so one built for one camera does not face another.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Log.h"

namespace eng {

ENG_REGISTER(LineRenderer) {
  r.base<Renderer>()
      .field("positions", &LineRenderer::positions)
      .field("startWidth", &LineRenderer::startWidth)
      .field("endWidth", &LineRenderer::endWidth)
      .field("startColor", &LineRenderer::startColor)
      .field("endColor", &LineRenderer::endColor)
      .field("useWorldSpace", &LineRenderer::useWorldSpace);
}

// Resizes at the end of the list, so the points that remain keep their index and value.
void LineRenderer::SetPositionCount(int n) {
  if (n < 0) {
    Debug::LogError("LineRenderer on \"", name(), "\": position count ", n, " is negative; kept ", positionCount());
    return;
  }
  positions.resize(static_cast<size_t>(n));
}

void LineRenderer::SetPosition(int i, Vec3 p) {
  if (i < 0 || i >= positionCount()) {
    Debug::LogError("LineRenderer on \"", name(), "\": SetPosition(", i, ") outside 0..", positionCount() - 1);
    return;
  }
  positions[static_cast<size_t>(i)] = p;
}

Vec3 LineRenderer::GetPosition(int i) const {
  if (i < 0 || i >= positionCount()) return {};
  return positions[static_cast<size_t>(i)];
}

Bounds LineRenderer::bounds() const {
  // positions[0] below needs at least one point.
  if (positions.empty()) return {transform()->position(), {}};
  Mat4 w = useWorldSpace ? Mat4::Identity() : transform()->localToWorldMatrix();
  Vec3 mn = w.MultiplyPoint3x4(positions[0]), mx = mn;
  for (const Vec3& p : positions) {
    Vec3 q = w.MultiplyPoint3x4(p);
    mn = Vec3::Min(mn, q);
    mx = Vec3::Max(mx, q);
  }
  Bounds b = Bounds::FromMinMax(mn, mx);
  b.Expand(Mathf::Max(startWidth, endWidth));
  return b;
}

// Each point gives two vertices and each segment one quad: three points make 6 vertices, 12
// indices and t = 0, 0.5, 1. Under two points the mesh is left empty, which also keeps n - 1 from
// being a zero divisor.
void LineRenderer::BuildRibbon(Vec3 cameraPos, Mesh& mesh) const {
  const size_t n = positions.size();
  auto& v = mesh.EditVertices();
  auto& nn = mesh.EditNormals();
  auto& uv = mesh.EditUVs();
  auto& col = mesh.EditColors();
  auto& tri = mesh.EditTriangles();
  v.clear();
  nn.clear();
  uv.clear();
  col.clear();
  tri.clear();
  if (n >= 2) {
    Mat4 w = useWorldSpace ? Mat4::Identity() : transform()->localToWorldMatrix();
    for (size_t i = 0; i < n; ++i) {
      Vec3 p = w.MultiplyPoint3x4(positions[i]);
      // An end point stands in for its missing neighbour, so it takes the direction of its only
      // segment.
      Vec3 prev = w.MultiplyPoint3x4(positions[i > 0 ? i - 1 : i]);
      Vec3 next = w.MultiplyPoint3x4(positions[i + 1 < n ? i + 1 : i]);
      float t = static_cast<float>(i) / static_cast<float>(n - 1);
      Vec3 toCam = (cameraPos - p).normalized();
      // Across the line and across the view: the ribbon shows its full width to the camera.
      Vec3 side = Vec3::Cross(next - prev, toCam).normalized();
      // The cross product vanishes when the neighbours coincide or the line runs straight at the
      // camera; a fixed direction keeps the two vertices apart.
      if (side.sqrMagnitude() == 0) side = Vec3::right();
      float half = Mathf::Lerp(startWidth, endWidth, t) * 0.5f;
      Color c = Color::Lerp(startColor, endColor, t);
      v.push_back(p - side * half);
      v.push_back(p + side * half);
      nn.push_back(toCam);
      nn.push_back(toCam);
      uv.push_back({t, 0});
      uv.push_back({t, 1});
      col.push_back(c);
      col.push_back(c);
      if (i + 1 < n) {
        // Point i owns vertices 2i and 2i + 1, so segment 1 becomes triangles 2, 4, 3 and 3, 4, 5.
        int a = static_cast<int>(i * 2);
        tri.insert(tri.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
      }
    }
  }
  mesh.RecalculateBounds();
  mesh.MarkModified();
}

}  // namespace eng
