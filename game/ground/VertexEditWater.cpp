/*
 * Start takes a private copy of the mesh and records rest heights; ApplyMud stores the box and
 * runs Doit, which works out each height afresh from rest, so repeated passes do not add up.
 */
#include "game/ground/VertexEditWater.h"

#include "engine/math/Mat4.h"
#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

using namespace eng;

void VertexEditWater::Start() {
  currentVertex = -1;
  MeshFilter* mf = GetComponent<MeshFilter>();
  if (!mf || !mf->mesh) return;
  myMesh = std::make_shared<Mesh>(*mf->mesh);
  myMesh->name = mf->mesh->name + " (Water)";
  mf->mesh = myMesh;
  vertices = myMesh->vertices();
  const Mat4 M = transform()->localToWorldMatrix();
  verticesStart.resize(vertices.size());
  // World heights, so they describe the surface where it stood at Start.
  for (size_t i = 0; i < vertices.size(); ++i) verticesStart[i] = M.MultiplyPoint3x4(vertices[i]).y;
}

void VertexEditWater::ApplyMud(Transform* other, float speed, float performance, BoxCollider* mycol) {
  (void)other, (void)performance;
  if (myColer.get() != mycol) myColer = mycol;
  Doit(speed);
}

void VertexEditWater::Doit(float speed) {
  (void)speed;
  if (!myMesh || vertices.empty()) return;
  const Mat4 M = transform()->localToWorldMatrix();
  const Mat4 toLocal = M.inverse();
  // The box does not move during the pass, so its bounds are read once.
  BoxCollider* box = myColer.get();
  // Without an active box each vertex counts as outside, and the pass returns the surface to rest.
  const bool hasBox = box && box->isActiveAndEnabled();
  const Bounds b = hasBox ? box->bounds() : Bounds{};
  std::vector<Vec3>& drawn = myMesh->EditVertices();
  for (size_t j = 0; j < vertices.size(); ++j) {
    Vec3& v = vertices[j];
    const bool inside = hasBox && b.Contains(M.MultiplyPoint3x4(v));
    const float target = verticesStart[j] + (inside ? kBulge : 0.f);
    // On an untilted surface local height depends on world height alone: at world height 2 and
    // scale 1, a target of 2.35 gives 0.35.
    v.y = toLocal.MultiplyPoint3x4(Vec3{v.x, target, v.z}).y;
    if (j < drawn.size()) drawn[j].y = v.y;
  }
  myMesh->MarkModified();
  myMesh->RecalculateBounds();
}

ENG_REGISTER(VertexEditWater) {
  r.field("currentVertex", &VertexEditWater::currentVertex).op("Doit", &VertexEditWater::Doit);
}
