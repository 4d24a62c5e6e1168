#pragma once
// Solid shapes against terrains without the triangles that cannot touch.
//
// Bullet meets a convex shape (a truck's chassis box, a rock) and a heightfield by running its
// convex test (GJK) on every terrain triangle whose bounding box meets the shape's. A tilted
// chassis' box reaches well below the chassis, and a hillside triangle's box spans its whole
// rise, so a body riding half a metre over the ground still sent a dozen triangles a step
// through GJK (as much work as its six wheels' own). Here each such triangle first faces a
// closed-form test: the triangle's plane keeps it apart from the shape when the shape's nearest
// point across the plane (Bullet's support point, margin included) lies farther from it than
// the triangle's margin and the contact reach together. Such a triangle could not have given a
// contact point, so the contacts, and with them the bodies' motion, are the ones Bullet's own
// test gives.
#include <memory>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

class btCollisionDispatcher;

namespace eng::physics_detail {

// Hands on the triangles that neither their own plane nor a face of the shape's own bounding
// box (in the shape's frame: a chassis' floor) keeps more than `reach` metres from `convex`,
// posed by `convexToLocal` in the terrain's frame.
struct CulledTriangles : btTriangleCallback {
  btTriangleCallback* inner = nullptr;
  const btConvexShape* convex = nullptr;
  btTransform convexToLocal;
  float reach = 0.f;
  CulledTriangles(btTriangleCallback* inner, const btConvexShape& convex, const btTransform& convexToLocal, float reach);
  void processTriangle(btVector3* t, int part, int index) override;

 private:
  btTransform localToConvex_;
  btVector3 boxMin_, boxMax_;  // the shape's bounding box in its own frame, grown by the reach
};

// The terrains' heightfield: Bullet's, handing its triangles through `cull` for the one call a
// convex-terrain algorithm makes while it has set it, and with a short way for rays.
class TerrainField : public btHeightfieldTerrainShape {
 public:
  // Marks a TerrainField among heightfields (its user index).
  static constexpr int kMark = 0x7e44a1;
  TerrainField(int width, int length, const float* heights, float minHeight, float maxHeight);
  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override;
  mutable CulledTriangles* cull = nullptr;

  // Bullet's ray test of `ray` against the field at `pose` (btCollisionWorld::rayTestSingle
  // with this shape), the same hits in the same order. A ray that stays over one grid cell (a
  // wheel's, nearly upright and shorter than a cell) is met with that cell's two triangles
  // read straight from the heights, where Bullet walks its grid and fetches each corner through
  // two virtual calls; longer rays take Bullet's own path.
  void RayTest(const btCollisionObject* object, const btTransform& pose, const btVector3& from, const btVector3& to,
               btCollisionWorld::RayResultCallback& ray) const;

 private:
  btVector3 Corner(int x, int z) const;  // getVertex's value for a float field with y up
};

// Registers the culling algorithm on a dispatcher for every convex shape type against terrains
// (both orders). Keep it alive as long as the dispatcher makes algorithms.
class TerrainContactTests {
 public:
  explicit TerrainContactTests(btCollisionDispatcher& dispatcher);
  ~TerrainContactTests();

 private:
  struct Funcs;
  std::unique_ptr<Funcs> funcs_;
};

// True when the plane of triangle `t` (terrain-local vertices) keeps `convex`, posed by
// `convexToLocal` in the same frame, more than `reach` metres away on either side.
bool PlaneSeparates(const btVector3* t, const btConvexShape& convex, const btTransform& convexToLocal, float reach);
// True when triangle `t` lies wholly beyond one face of the box [boxMin, boxMax], its corners
// posed in the box's frame by `toBox`.
bool BoxFaceSeparates(const btVector3* t, const btTransform& toBox, const btVector3& boxMin, const btVector3& boxMax);

}  // namespace eng::physics_detail
