#pragma once
// Closed-form sphere tests against boxes and capsules for pairs that only report overlaps.
//
// Bullet's default configuration sends a sphere against a box or a capsule through its general
// convex test (GJK, then EPA once they overlap), which is most of a level frame where the wheels'
// trigger spheres sit inside rain and mud zones. For a pair in which either object has no contact
// response (a trigger, a wheel probe) only the signed distance matters, and that has a closed
// form. Solid pairs keep Bullet's own algorithm, so nothing a body rests on changes.
#include <memory>

class btCollisionDispatcher;
class btCollisionConfiguration;
class btVector3;
class btTransform;
class btBoxShape;
class btCapsuleShape;

namespace eng::physics_detail {

// Registers the closed-form tests on a dispatcher for sphere-box and sphere-capsule pairs (both
// orders); `config` supplies the algorithms solid pairs still use. Keep it alive as long as the
// dispatcher makes algorithms (a member right after the world's dispatcher).
class SphereOverlapTests {
 public:
  SphereOverlapTests(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config);
  ~SphereOverlapTests();

 private:
  struct Funcs;
  std::unique_ptr<Funcs> funcs_;
};

// Signed distance from a sphere (world centre, radius) to a box or capsule shape at world pose
// `t` (negative inside), with the nearest point on the shape's surface and the unit normal there
// pointing out of the shape towards the sphere's centre.
float SphereBoxDistance(const btVector3& centre, float radius, const btBoxShape& box, const btTransform& t,
                        btVector3& pointOnBox, btVector3& normalOnBox);
float SphereCapsuleDistance(const btVector3& centre, float radius, const btCapsuleShape& capsule,
                            const btTransform& t, btVector3& pointOnCapsule, btVector3& normalOnCapsule);

}  // namespace eng::physics_detail
