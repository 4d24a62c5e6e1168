// The closed-form sphere tests against boxes and capsules give the distances and normals of
// Bullet's own convex test, for overlap-only pairs, and leave solid pairs to Bullet.
#include <gtest/gtest.h>

#include <memory>

#include <btBulletCollisionCommon.h>

#include "engine/physics/SphereOverlap.h"

using namespace eng::physics_detail;

namespace {

// A bare collision world, with or without the closed-form tests.
struct TestWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  std::unique_ptr<SphereOverlapTests> closedForm;
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  explicit TestWorld(bool withClosedForm) {
    if (withClosedForm) closedForm = std::make_unique<SphereOverlapTests>(dispatcher, config);
  }
};

struct Nearest {
  bool hit = false;
  float distance = 1e9f;
  btVector3 normalOnOther{0, 0, 0};  // on the box or capsule, pointing at the sphere
};

// Sphere against the other shape at their poses: one collision pass of the world (the path the
// game's steps take), the nearest manifold point read back. `sphereFirst` picks the order the
// two objects enter the world in, so both orders of a pair are tried.
Nearest Touch(TestWorld& tw, btCollisionShape* other, const btTransform& otherPose, btVector3 centre, float radius,
              bool overlapOnly, bool sphereFirst = true) {
  btSphereShape sphere(radius);
  btCollisionObject s, o;
  s.setCollisionShape(&sphere);
  s.setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
  if (overlapOnly) s.setCollisionFlags(s.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  o.setCollisionShape(other);
  o.setWorldTransform(otherPose);
  if (sphereFirst) tw.world.addCollisionObject(&s), tw.world.addCollisionObject(&o);
  else tw.world.addCollisionObject(&o), tw.world.addCollisionObject(&s);
  tw.world.performDiscreteCollisionDetection();
  Nearest n;
  for (int i = 0; i < tw.dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* m = tw.dispatcher.getManifoldByIndexInternal(i);
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (float(p.getDistance()) >= n.distance) continue;
      n.hit = true;
      n.distance = float(p.getDistance());
      n.normalOnOther = m->getBody1() == &o ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
    }
  }
  tw.world.removeCollisionObject(&s);
  tw.world.removeCollisionObject(&o);
  return n;
}

struct Case {
  const char* what;
  btVector3 centre;
  float radius;
  float tolerance;  // Bullet rounds a box's edges and corners by its margin (4 cm)
};

TEST(SphereOverlap, BoxAndCapsuleDistancesMatchBulletsConvexTest) {
  TestWorld bullet(false), ours(true);
  btBoxShape box(btVector3(2.f, 0.5f, 1.f));
  const btTransform boxPose(btQuaternion(btVector3(0, 1, 0), 0.6f) * btQuaternion(btVector3(1, 0, 0), 0.2f),
                            btVector3(3.f, 1.f, -2.f));
  btCapsuleShape capsule(0.45f, 5.1f);  // a felled tree's trunk, on its side
  const btTransform capPose(btQuaternion(btVector3(0, 0, 1), 1.3f), btVector3(-4.f, 2.f, 1.f));
  const Case boxCases[] = {
      {"just off a face", boxPose * btVector3(0.3f, 0.81f, 0.2f), 0.3f, 2e-3f},
      {"touching a face", boxPose * btVector3(-1.f, 0.2f, 1.25f), 0.3f, 2e-3f},
      {"through a face", boxPose * btVector3(1.f, 0.1f, 0.9f), 0.45f, 2e-3f},
      {"centre inside", boxPose * btVector3(1.2f, 0.1f, -0.3f), 0.55f, 2e-3f},
      {"past an edge", boxPose * btVector3(2.2f, 0.7f, 0.f), 0.4f, 0.02f},
      {"past a corner", boxPose * btVector3(2.2f, 0.7f, 1.2f), 0.4f, 0.035f},
  };
  for (const Case& c : boxCases) {
    SCOPED_TRACE(c.what);
    for (bool sphereFirst : {true, false}) {
      const Nearest want = Touch(bullet, &box, boxPose, c.centre, c.radius, true, sphereFirst);
      const Nearest got = Touch(ours, &box, boxPose, c.centre, c.radius, true, sphereFirst);
      ASSERT_TRUE(want.hit);
      ASSERT_TRUE(got.hit);
      EXPECT_NEAR(got.distance, want.distance, c.tolerance);
      EXPECT_GT(got.normalOnOther.dot(want.normalOnOther), 0.98f);
    }
  }
  const Case capCases[] = {
      {"beside the trunk", capPose * btVector3(0.74f, 0.5f, 0.f), 0.3f, 2e-3f},
      {"into the trunk", capPose * btVector3(0.f, -1.f, 0.6f), 0.3f, 2e-3f},
      {"off its end", capPose * btVector3(0.2f, 3.1f, 0.1f), 0.5f, 2e-3f},
      {"centre inside", capPose * btVector3(0.1f, 1.f, 0.1f), 0.3f, 2e-3f},
  };
  for (const Case& c : capCases) {
    SCOPED_TRACE(c.what);
    for (bool sphereFirst : {true, false}) {
      const Nearest want = Touch(bullet, &capsule, capPose, c.centre, c.radius, true, sphereFirst);
      const Nearest got = Touch(ours, &capsule, capPose, c.centre, c.radius, true, sphereFirst);
      ASSERT_TRUE(want.hit);
      ASSERT_TRUE(got.hit);
      EXPECT_NEAR(got.distance, want.distance, c.tolerance);
      EXPECT_GT(got.normalOnOther.dot(want.normalOnOther), 0.98f);
    }
  }
}

TEST(SphereOverlap, FarApartGivesNoPointAndSolidPairsKeepBulletsTest) {
  TestWorld ours(true);
  btBoxShape box(btVector3(1.f, 1.f, 1.f));
  const btTransform pose = btTransform::getIdentity();
  EXPECT_FALSE(Touch(ours, &box, pose, btVector3(0, 3.f, 0), 0.5f, true).hit);
  // A solid sphere resting 1 cm into a box: Bullet's own answer, contact response and all.
  TestWorld bullet(false);
  const Nearest want = Touch(bullet, &box, pose, btVector3(0.3f, 1.49f, 0.1f), 0.5f, false);
  const Nearest got = Touch(ours, &box, pose, btVector3(0.3f, 1.49f, 0.1f), 0.5f, false);
  ASSERT_TRUE(got.hit);
  EXPECT_FLOAT_EQ(got.distance, want.distance);
}

}  // namespace
