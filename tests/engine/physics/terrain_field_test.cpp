// Solid shapes against terrains: the triangles the plane test leaves out could not have touched,
// so the contact points are Bullet's own, pose for pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "engine/physics/TerrainField.h"

using namespace eng::physics_detail;

namespace {

constexpr int kRes = 33;
constexpr float kCell = 2.f;  // metres between samples

// Steep rolling hills (a few metres over a 64 m square), so triangles' boxes rise well above
// their low corners.
std::vector<float> Hills() {
  std::vector<float> h(kRes * kRes);
  for (int z = 0; z < kRes; ++z)
    for (int x = 0; x < kRes; ++x) h[size_t(z) * kRes + x] = 3.f + 2.5f * std::sin(x * 0.7f) * std::cos(z * 0.45f);
  return h;
}

struct Field {
  std::vector<float> heights = Hills();
  std::unique_ptr<TerrainField> shape;
  Field() {
    const auto [mn, mx] = std::minmax_element(heights.begin(), heights.end());
    shape = std::make_unique<TerrainField>(kRes, kRes, heights.data(), *mn, *mx);
    shape->setLocalScaling(btVector3(kCell, 1, kCell));
  }
};

// A bare collision world, with or without the plane test.
struct TestWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  std::unique_ptr<TerrainContactTests> culling;
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  explicit TestWorld(bool withCulling) {
    if (withCulling) culling = std::make_unique<TerrainContactTests>(dispatcher);
  }
};

struct Point {
  float distance;
  btVector3 onB;
};

// One collision pass with `shape` at `pose` over the terrain: every manifold point, in order.
std::vector<Point> Contacts(TestWorld& tw, btCollisionShape& field, btCollisionShape& shape, const btTransform& pose) {
  btCollisionObject terrain, body;
  terrain.setCollisionShape(&field);
  terrain.setWorldTransform(btTransform::getIdentity());
  body.setCollisionShape(&shape);
  body.setWorldTransform(pose);
  tw.world.addCollisionObject(&terrain);
  tw.world.addCollisionObject(&body);
  tw.world.performDiscreteCollisionDetection();
  std::vector<Point> out;
  for (int i = 0; i < tw.dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold* m = tw.dispatcher.getManifoldByIndexInternal(i);
    for (int k = 0; k < m->getNumContacts(); ++k)
      out.push_back({float(m->getContactPoint(k).getDistance()), m->getContactPoint(k).getPositionWorldOnB()});
  }
  tw.world.removeCollisionObject(&body);
  tw.world.removeCollisionObject(&terrain);
  return out;
}

}  // namespace

TEST(TerrainField, SeparationTestsKeepOnlyTrianglesThatCanTouch) {
  // A triangle rising 1 m over 2 m along x (about 27 degrees), its plane through the origin.
  const btVector3 tri[3] = {{0, 0, 0}, {0, 0, 2}, {2, 1, 0}};
  btBoxShape box(btVector3(1.f, 0.4f, 2.f));  // margin included, as Bullet's boxes
  struct Case {
    const char* what;
    btVector3 at;
    float pitch;  // radians about z
    bool apart;
  } cases[] = {
      // The box's lowest corner 0.13 m over the plane, though its bounding box dips under the
      // triangle's: only the plane can tell.
      {"just clear above the slope", {1.f, 1.55f, 1.f}, 0.f, true},
      {"within the reach above", {1.f, 1.3f, 1.f}, 0.f, false},
      {"cutting the plane", {1.f, 0.6f, 1.f}, 0.f, false},
      {"wholly beneath", {1.f, -1.6f, 1.f}, 0.f, true},
      {"tilted along the slope, clear", {1.f, 1.2f, 1.f}, 0.46f, true},
      {"tilted against the slope, touching", {1.f, 1.2f, 1.f}, -0.46f, false},
  };
  for (const Case& c : cases) {
    btTransform pose(btQuaternion(btVector3(0, 0, 1), c.pitch), c.at);
    EXPECT_EQ(PlaneSeparates(tri, box, pose, 0.1f), c.apart) << c.what;
  }
  // A steep triangle under a box: its plane, extended, runs through the box, but the whole
  // triangle lies below the box's floor (in the box's own frame, the floor tilted with it).
  const btVector3 steep[3] = {{-0.5f, -3.f, 0.f}, {0.5f, -0.6f, 0.f}, {0.f, -3.f, 1.f}};
  const btTransform level = btTransform::getIdentity();
  btVector3 mn, mx;
  box.getAabb(level, mn, mx);
  const btVector3 reach(0.1f, 0.1f, 0.1f);
  EXPECT_FALSE(PlaneSeparates(steep, box, level, 0.1f));
  EXPECT_TRUE(BoxFaceSeparates(steep, level, mn - reach, mx + reach));
  // Raised 0.15 m into the box's reach, or the box rolled so that a corner dips to it: kept.
  const btVector3 raised[3] = {steep[0] + btVector3(0, 0.15f, 0), steep[1] + btVector3(0, 0.15f, 0),
                               steep[2] + btVector3(0, 0.15f, 0)};
  EXPECT_FALSE(BoxFaceSeparates(raised, level, mn - reach, mx + reach));
  const btTransform rolled(btQuaternion(btVector3(0, 0, 1), -0.6f), btVector3(0, 0, 0));
  EXPECT_FALSE(BoxFaceSeparates(steep, rolled.inverse(), mn - reach, mx + reach));
  // A degenerate triangle is never ruled out.
  const btVector3 sliver[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  EXPECT_FALSE(PlaneSeparates(sliver, box, btTransform(btQuaternion::getIdentity(), {0, 50, 0}), 0.1f));
}

TEST(TerrainField, ContactsMatchBulletsOwnOverHills) {
  Field field;
  TestWorld culled(true), plain(false);
  btBoxShape chassis(btVector3(1.2f, 0.65f, 3.5f));
  btCapsuleShape capsule(0.5f, 2.f);
  btSphereShape rock(0.8f);
  btCompoundShape body;  // a truck-like body: the box off the body's origin
  body.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.55f, 0)), &chassis);
  btCollisionShape* shapes[] = {&chassis, &capsule, &rock, &body};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> across(-26.f, 26.f), tilt(-0.6f, 0.6f), yaw(-3.1f, 3.1f), lift(-0.3f, 1.2f);
  int touching = 0, poses = 0;
  for (btCollisionShape* shape : shapes)
    for (int i = 0; i < 150; ++i) {
      const float x = across(rng), z = across(rng);
      // Ground height under (x, z) from the samples (the field is centred on its mid height).
      const int ix = std::clamp(int((x + 32.f) / kCell), 0, kRes - 1), iz = std::clamp(int((z + 32.f) / kCell), 0, kRes - 1);
      const auto [mn, mx] = std::minmax_element(field.heights.begin(), field.heights.end());
      const float ground = field.heights[size_t(iz) * kRes + ix] - (*mn + *mx) * 0.5f;
      btQuaternion q(yaw(rng), tilt(rng), tilt(rng));
      const btTransform pose(q, btVector3(x, ground + 0.9f + lift(rng), z));
      const std::vector<Point> a = Contacts(culled, *field.shape, *shape, pose);
      const std::vector<Point> b = Contacts(plain, *field.shape, *shape, pose);
      ++poses;
      touching += !b.empty();
      ASSERT_EQ(a.size(), b.size()) << "shape " << shape->getName() << " pose " << i;
      for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_NEAR(a[k].distance, b[k].distance, 1e-5f) << "pose " << i;
        EXPECT_LT((a[k].onB - b[k].onB).length(), 1e-4f) << "pose " << i;
      }
    }
  // The poses cover both sides of the question.
  EXPECT_GT(touching, poses / 10);
  EXPECT_LT(touching, poses * 9 / 10);
}

TEST(TerrainField, RaysHitWhereBulletsOwnTestDoes) {
  Field field;
  btCollisionObject terrain;
  terrain.setCollisionShape(field.shape.get());
  // Off the origin and turned, as a terrain's object may be placed.
  const btTransform pose(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(12.f, -4.f, 30.f));
  terrain.setWorldTransform(pose);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> across(-34.f, 34.f), up(-1.f, 3.5f), lean(-0.4f, 0.4f), length(0.5f, 12.f);
  int hits = 0, rays = 0;
  for (int i = 0; i < 4000; ++i) {
    // Mostly short, nearly upright rays (a wheel's), some long slanting ones across many cells,
    // some starting off the field.
    const btVector3 from = pose * btVector3(across(rng), up(rng), across(rng));
    const float len = i % 4 ? 1.2f : length(rng);
    const btVector3 dir = btVector3(lean(rng) * (i % 4 ? 1.f : 4.f), -1.f, lean(rng)).normalized();
    const btVector3 to = from + dir * len;
    btCollisionWorld::ClosestRayResultCallback ours(from, to), bullets(from, to);
    field.shape->RayTest(&terrain, pose, from, to, ours);
    btTransform f = btTransform::getIdentity(), t = btTransform::getIdentity();
    f.setOrigin(from);
    t.setOrigin(to);
    btCollisionWorld::rayTestSingle(f, t, &terrain, field.shape.get(), pose, bullets);
    ++rays;
    hits += bullets.hasHit();
    ASSERT_EQ(ours.hasHit(), bullets.hasHit()) << "ray " << i;
    if (!bullets.hasHit()) continue;
    // Bit for bit: a wheel's step takes its compression and normal from these.
    EXPECT_EQ(ours.m_closestHitFraction, bullets.m_closestHitFraction) << "ray " << i;
    EXPECT_EQ(ours.m_hitNormalWorld, bullets.m_hitNormalWorld) << "ray " << i;
  }
  EXPECT_GT(hits, rays / 5);
  EXPECT_LT(hits, rays * 4 / 5);
  // Far off the field: no hit, either way.
  {
    const btVector3 far(1e9f, 2.f, -1e9f);
    btCollisionWorld::ClosestRayResultCallback ray(far, far - btVector3(0, 5, 0));
    field.shape->RayTest(&terrain, pose, far, far - btVector3(0, 5, 0), ray);
    EXPECT_FALSE(ray.hasHit());
  }
  // A closer hit found before (another object) keeps the field from reporting a farther one.
  const btVector3 from = pose * btVector3(0.f, 9.f, 0.f), to = pose * btVector3(0.f, -9.f, 0.f);
  btCollisionWorld::ClosestRayResultCallback near(from, to);
  near.m_closestHitFraction = 0.05f;
  field.shape->RayTest(&terrain, pose, from, to, near);
  EXPECT_FALSE(near.hasHit());
}
