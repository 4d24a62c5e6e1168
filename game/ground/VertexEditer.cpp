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
}

void VertexEditer::Upload() {
  if (!changed_ || !myMesh) return;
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
