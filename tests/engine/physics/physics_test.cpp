// Physics layer: resting on terrain, triggers, collisions, ray casts, and the wheel collider on a
// small four-wheel cart.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/WheelCollider.h"
#include "engine/res/SceneFile.h"

using namespace eng;

namespace {

// Counts trigger and collision calls and remembers the last arguments.
class Probe : public Component {
 public:
  int enters = 0, exits = 0, collisions = 0;
  Collider* lastOther = nullptr;
  Collision lastCollision;
  void OnTriggerEnter(Collider* c) override { ++enters; lastOther = c; }
  void OnTriggerExit(Collider* c) override { ++exits; lastOther = c; }
  void OnCollisionEnter(const Collision& c) override { ++collisions; lastCollision = c; }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SetLogEcho(false);
    PhysicsSystem::Install();
    Physics::SetGravity({0, -9.81f, 0});
  }
  void Run(float seconds) {
    int n = int(std::lround(seconds / Time::fixedDeltaTime));
    for (int i = 0; i < n; ++i) Engine::Get().Frame(Time::fixedDeltaTime);
  }
  // A flat (or tilted) terrain 200 x 200 m at the origin corner, surface at y = 2.
  Terrain* MakeTerrain(float slopeDeg = 0.f, Vec3 corner = {-100, 0, -100}) {
    GameObject* go = GameObject::Create("Terrain");
    go->transform()->SetPosition(corner);
    Terrain* t = go->AddComponent<Terrain>();
    t->size = {200, 100, 200};
    t->recipe.base = 0.02f;
    t->recipe.slopeDegrees = slopeDeg;
    t->heightmapResolution = 65;
    t->Generate();
    go->AddComponent<TerrainCollider>();
    return t;
  }
};

TEST_F(PhysicsTest, BoxDroppedOnTerrainComesToRestOnIt) {
  // Hilly terrain: the box must rest on the surface where it lands, not on a flat guess.
  GameObject* tg = GameObject::Create("Terrain");
  tg->transform()->SetPosition({-50, 0, -50});
  Terrain* t = tg->AddComponent<Terrain>();
  t->size = {100, 10, 100};
  t->recipe.hills = 0.3f;
  t->recipe.featureSize = 30.f;
  t->heightmapResolution = 33;
  t->Generate();
  tg->AddComponent<TerrainCollider>();

  GameObject* box = GameObject::Create("Box");
  box->transform()->SetPosition({3, 15, -4});
  box->AddComponent<BoxCollider>()->size = {1, 1, 1};
  Rigidbody* rb = box->AddComponent<Rigidbody>();
  rb->mass = 5;
  Run(6.f);
  Vec3 p = box->transform()->position();
  float ground = t->SampleHeight(p);
  EXPECT_LT(rb->velocity().magnitude(), 0.05f);
  // The lowest corner touches the ground: the centre is between 0.35 and 0.9 m above it.
  EXPECT_GT(p.y - ground, 0.3f);
  EXPECT_LT(p.y - ground, 0.9f);
  // At rest it falls asleep on the ground and stays where it is; pushed awake, it slides on and
  // comes to rest on the ground again.
  EXPECT_TRUE(rb->IsSleeping());
  Run(2.f);
  EXPECT_LT((box->transform()->position() - p).magnitude(), 1e-4f);
  rb->WakeUp();
  rb->AddForce({3, 0, 0}, ForceMode::VelocityChange);
  Run(6.f);
  const Vec3 q = box->transform()->position();
  EXPECT_GT((q - p).magnitude(), 0.3f);
  EXPECT_GT(q.y - t->SampleHeight(q), 0.3f);
  EXPECT_LT(q.y - t->SampleHeight(q), 0.9f);
}

TEST_F(PhysicsTest, TerrainHeightAndTextureMix) {
  GameObject* go = GameObject::Create("T");
  go->transform()->SetPosition({10, 1, 20});
  Terrain* t = go->AddComponent<Terrain>();
  t->size = {4, 8, 4};
  t->layers = {{"grass", "g", 5}, {"mud", "m", 5}};
  // 3 x 3 heights: a ridge along z at x = 2.
  t->SetHeights(3, {0, 0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 0});
  // 2 x 2 cells: left half grass, right cell at far z is 30 % grass 70 % mud (unnormalised).
  t->SetAlphamaps(2, {1, 0, 0, 1, 1, 0, 0.6f, 1.4f});
  EXPECT_NEAR(t->SampleHeight({12, 0, 21}), 4.f, 1e-4f);
  EXPECT_NEAR(t->SampleHeight({11, 0, 21}), 2.f, 1e-4f);
  EXPECT_NEAR(t->SampleHeight({-100, 0, 21}), 0.f, 1e-4f);  // clamped to the edge
  auto mix = t->GetTextureMix({13.5f, 0, 23.5f});
  ASSERT_EQ(mix.size(), 2u);
  EXPECT_NEAR(mix[0], 0.3f, 1e-5f);
  EXPECT_NEAR(mix[1], 0.7f, 1e-5f);
  EXPECT_NEAR(t->GetTextureMix({10.5f, 0, 20.5f})[0], 1.f, 1e-6f);
  // One layer's weight is exactly that element of the mix, in every cell and off the edges.
  for (Vec3 p : {Vec3{13.5f, 0, 23.5f}, Vec3{10.5f, 0, 20.5f}, Vec3{13.f, 0, 21.f}, Vec3{-5, 0, 99}})
    for (size_t l = 0; l < 2; ++l) EXPECT_EQ(t->GetTextureWeight(p, l), t->GetTextureMix(p)[l]);
  EXPECT_EQ(t->GetTextureWeight({13.5f, 0, 23.5f}, 2), 0.f);  // past the last layer
  // A ray straight down finds the collider where SampleHeight says.
  go->AddComponent<TerrainCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({11.3f, 50, 22.1f}, Vec3::down(), hit));
  EXPECT_NEAR(hit.point.y, 1.f + t->SampleHeight({11.3f, 0, 22.1f}), 1e-3f);
}

// Cells whose weights sum to nothing, or hold garbage, read as all layer 0, in the list and in the
// one-layer query alike; so do alphamaps that do not fit the layers.
TEST_F(PhysicsTest, TextureWeightOfBadCellsIsLayerZero) {
  Terrain* t = GameObject::Create("T")->AddComponent<Terrain>();
  t->size = {4, 8, 4};
  t->layers = {{"grass", "g", 5}, {"mud", "m", 5}, {"dirt", "d", 5}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Cells: all zero; NaN and a negative next to a real weight; infinite; an ordinary mix.
  t->SetAlphamaps(2, {0, 0, 0, nan, -1, 2, INFINITY, 0, 0, 0.25f, 0.5f, 0.25f});
  const Vec3 cells[] = {{0.5f, 0, 0.5f}, {3.5f, 0, 0.5f}, {0.5f, 0, 3.5f}, {3.5f, 0, 3.5f}};
  const float want[4][3] = {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0.25f, 0.5f, 0.25f}};
  for (int c = 0; c < 4; ++c)
    for (size_t l = 0; l < 3; ++l) {
      EXPECT_FLOAT_EQ(t->GetTextureWeight(cells[c], l), want[c][l]) << "cell " << c << " layer " << l;
      EXPECT_EQ(t->GetTextureWeight(cells[c], l), t->GetTextureMix(cells[c])[l]);
    }
  t->alphamaps.resize(5);  // no longer fits 2 x 2 x 3
  EXPECT_EQ(t->GetTextureWeight(cells[3], 0), 1.f);
  EXPECT_EQ(t->GetTextureWeight(cells[3], 1), 0.f);
}

TEST_F(PhysicsTest, TriggerEnterAndExitOnceEachForABodyCollider) {
  GameObject* trig = GameObject::Create("Zone");
  trig->transform()->SetPosition({0, 0, 5});
  BoxCollider* zone = trig->AddComponent<BoxCollider>();
  zone->size = {4, 4, 2};
  zone->isTrigger = true;
  Probe* zp = trig->AddComponent<Probe>();

  GameObject* mover = GameObject::Create("Mover");
  BoxCollider* mb = mover->AddComponent<BoxCollider>();
  Rigidbody* rb = mover->AddComponent<Rigidbody>();
  rb->useGravity = false;
  Probe* mp = mover->AddComponent<Probe>();
  rb->SetVelocity({0, 0, 5});
  Run(3.f);  // passes z = 5 and leaves it
  EXPECT_GT(mover->transform()->position().z, 8.f);
  EXPECT_EQ(zp->enters, 1);
  EXPECT_EQ(zp->exits, 1);
  EXPECT_EQ(zp->lastOther, mb);
  EXPECT_EQ(mp->enters, 1);
  EXPECT_EQ(mp->exits, 1);
  EXPECT_EQ(mp->lastOther, zone);
  EXPECT_EQ(zp->collisions + mp->collisions, 0);  // triggers push nothing

  // The runner's delivery reaches the same components with the same arguments.
  ASSERT_TRUE(Physics::DeliverTrigger(trig, mover, true));
  EXPECT_EQ(zp->enters, 2);
  EXPECT_EQ(mp->enters, 2);
  EXPECT_EQ(mp->lastOther, zone);
  EXPECT_FALSE(Physics::DeliverTrigger(mover, trig, true));  // mover has no trigger collider
}

TEST_F(PhysicsTest, CollisionEnterReportsTheRelativeVelocity) {
  MakeTerrain();
  GameObject* ball = GameObject::Create("Ball");
  ball->transform()->SetPosition({0, 2 + 0.5f + 4.9f, 0});  // falls 4.9 m: ~9.8 m/s at impact
  ball->AddComponent<SphereCollider>()->radius = 0.5f;
  ball->AddComponent<Rigidbody>()->mass = 2;
  Probe* p = ball->AddComponent<Probe>();
  Run(2.f);
  ASSERT_EQ(p->collisions, 1);
  const Collision& c = p->lastCollision;
  EXPECT_NEAR(c.relativeVelocity.magnitude(), 9.8f, 0.5f);
  EXPECT_GT(c.relativeVelocity.y, 0.f);  // the ground comes up at the ball
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_NEAR(c.contacts[0].normal.y, 1.f, 0.05f);
  EXPECT_EQ(c.gameObject->name, "Terrain");
  EXPECT_EQ(c.rigidbody, nullptr);
  EXPECT_EQ(c.contacts[0].otherCollider, c.collider);
  EXPECT_EQ(c.contacts[0].thisCollider, ball->GetComponent<SphereCollider>());
}

TEST_F(PhysicsTest, RaycastSkipsLayerTwoAndTriggersUnlessAsked) {
  auto wall = [](const char* name, float z, int layer, bool trigger) {
    GameObject* go = GameObject::Create(name);
    go->layer = layer;
    go->transform()->SetPosition({0, 0, z});
    BoxCollider* b = go->AddComponent<BoxCollider>();
    b->size = {4, 4, 0.2f};
    b->isTrigger = trigger;
    return go;
  };
  wall("Ignored", 2, 2, false);
  wall("Trigger", 4, 0, true);
  wall("Solid", 6, 0, false);
  struct Case { int mask; QueryTriggerInteraction q; const char* first; };
  const Case cases[] = {
      {Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, "Solid"},
      {Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide, "Trigger"},
      {Physics::AllLayers, QueryTriggerInteraction::Ignore, "Ignored"},
      {1 << 5, QueryTriggerInteraction::Collide, nullptr},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    bool got = Physics::Raycast({0, 0, -10}, Vec3::forward(), hit, Mathf::Infinity, c.mask, c.q);
    if (!c.first) {
      EXPECT_FALSE(got);
      continue;
    }
    ASSERT_TRUE(got) << c.first;
    EXPECT_EQ(hit.collider->gameObject()->name, c.first);
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, -10}, Vec3::forward(), hit));
  EXPECT_NEAR(hit.distance, 15.9f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.f, 1e-4f);
  EXPECT_FALSE(Physics::Raycast({0, 0, -10}, Vec3::forward(), hit, 10.f));  // too short
  EXPECT_FALSE(Physics::Raycast({0, 0, -10}, Vec3::zero(), hit));           // no direction
  EXPECT_EQ(Physics::RaycastAll({0, 0, -10}, Vec3::forward(), Mathf::Infinity, Physics::AllLayers,
                                QueryTriggerInteraction::Collide).size(), 3u);
}

// ---- the four-wheel test cart -------------------------------------------------------------------

struct Cart {
  GameObject* root;
  Rigidbody* rb;
  WheelCollider* w[4];  // FL, FR, RL, RR
};

constexpr float kCartMass = 800.f, kSpring = 30000.f, kTravel = 0.3f, kRadius = 0.4f;

Cart MakeCart(Vec3 pos, float yawDeg = 0.f, Vec3 com = {0, -0.2f, 0.3f}) {
  Cart c;
  c.root = GameObject::Create("Cart");
  c.root->transform()->SetPosition(pos);
  c.root->transform()->SetRotation(Quat::Euler(0, yawDeg, 0));
  c.root->AddComponent<BoxCollider>()->size = {1.6f, 0.5f, 3.f};
  c.rb = c.root->AddComponent<Rigidbody>();
  c.rb->mass = kCartMass;
  c.rb->SetCenterOfMass(com);
  const Vec3 at[4] = {{-0.8f, -0.3f, 1.2f}, {0.8f, -0.3f, 1.2f}, {-0.8f, -0.3f, -1.2f}, {0.8f, -0.3f, -1.2f}};
  for (int i = 0; i < 4; ++i) {
    GameObject* wg = GameObject::Create("Wheel" + std::to_string(i));
    wg->transform()->SetParent(c.root->transform(), false);
    wg->transform()->SetLocalPosition(at[i]);
    WheelCollider* w = wg->AddComponent<WheelCollider>();
    w->radius = kRadius;
    w->suspensionDistance = kTravel;
    w->suspensionSpring = {kSpring, 3000.f, 0.5f};
    w->mass = 20.f;
    c.w[i] = w;
  }
  return c;
}

float BodyHeightAboveGround(const Cart& c) { return c.root->transform()->position().y - 2.f; }

TEST_F(PhysicsTest, CartSettlesAtTheCompressionSpringAndLoadPredict) {
  MakeTerrain();
  Cart c = MakeCart({0, 3.2f, 0});
  Run(4.f);
  // Resting on its wheels, each carries its sprung share and sits at the target compression.
  float total = 0;
  for (auto* w : c.w) total += w->sprungMass();
  EXPECT_NEAR(total, kCartMass, 1.f);
  EXPECT_GT(c.w[0]->sprungMass(), c.w[2]->sprungMass());  // centre of mass is forward
  const float target = 0.5f * kTravel;
  for (auto* w : c.w) {
    ASSERT_TRUE(w->isGrounded());
    EXPECT_NEAR(w->compression(), target, 0.05f * target);
    WheelHit h;
    ASSERT_TRUE(w->GetGroundHit(h));
    EXPECT_NEAR(h.force, w->sprungMass() * 9.81f, 0.05f * w->sprungMass() * 9.81f);
  }
  // 4000 N more on the body compresses every spring by 1000 / k more.
  struct Press : Component {
    Rigidbody* rb = nullptr;
    void FixedUpdate() override { rb->AddForce({0, -4000, 0}); }
  };
  c.root->AddComponent<Press>()->rb = c.rb;
  Run(4.f);
  float expect = target + 1000.f / kSpring;
  for (auto* w : c.w) EXPECT_NEAR(w->compression(), expect, 0.05f * expect);
}

TEST_F(PhysicsTest, SprungMassesFollowTheMassTheCentreAndTheWheels) {
  MakeTerrain();
  Cart c = MakeCart({0, 3.2f, 0}, 0.f, {0, -0.2f, 0.f});
  Run(0.5f);
  auto total = [&] {
    float t = 0;
    for (auto* w : c.w) t += w->sprungMass();
    return t;
  };
  EXPECT_NEAR(total(), kCartMass, 1.f);
  EXPECT_NEAR(c.w[0]->sprungMass(), c.w[2]->sprungMass(), 1.f);  // centred: even shares
  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<void()> check;
  } changes[] = {
      {"the mass doubled", [&] { c.rb->mass = 2 * kCartMass; }, [&] { EXPECT_NEAR(total(), 2 * kCartMass, 1.f); }},
      {"the centre of mass forward", [&] { c.rb->SetCenterOfMass({0, -0.2f, 0.6f}); },
       [&] { EXPECT_GT(c.w[0]->sprungMass(), c.w[2]->sprungMass() + 100.f); }},
      {"the rear wheels moved forward under it",
       [&] {
         for (int i = 2; i < 4; ++i) c.w[i]->transform()->SetLocalPosition({i == 2 ? -0.8f : 0.8f, -0.3f, 0.6f});
       },
       [&] { EXPECT_LT(c.w[0]->sprungMass(), c.w[2]->sprungMass()); }},
      {"a wheel's centre moved back", [&] { c.w[0]->center = {0, 0, -1.f}; c.w[1]->center = {0, 0, -1.f}; },
       [&] { EXPECT_LT(c.w[0]->sprungMass(), c.w[2]->sprungMass()); }},
  };
  for (const Change& ch : changes) {
    ch.make();
    Run(0.04f);
    SCOPED_TRACE(ch.what);
    ch.check();
    EXPECT_NEAR(total(), c.rb->mass, 1.f);
  }
  // A wheel taken away leaves the shares to the other three.
  c.w[3]->SetEnabled(false);
  Run(0.04f);
  EXPECT_NEAR(c.w[0]->sprungMass() + c.w[1]->sprungMass() + c.w[2]->sprungMass(), c.rb->mass, 1.f);
}

TEST_F(PhysicsTest, CartDrivesBrakesAndReportsSlip) {
  MakeTerrain();
  Cart c = MakeCart({0, 3.2f, 0});
  Run(2.f);
  // Rear-wheel drive: accelerates forward.
  for (int i = 2; i < 4; ++i) c.w[i]->motorTorque = 400.f;
  Run(4.f);
  float v = Vec3::Dot(c.rb->velocity(), c.root->transform()->forward());
  EXPECT_GT(v, 3.f);
  EXPECT_GT(c.w[2]->rpm(), 0.f);
  WheelHit h;
  ASSERT_TRUE(c.w[2]->GetGroundHit(h));
  EXPECT_LT(std::fabs(h.forwardSlip), 0.25f);  // gripping
  // Brakes stop it.
  for (auto* w : c.w) {
    w->motorTorque = 0;
    w->brakeTorque = 3000.f;
  }
  Run(4.f);
  EXPECT_LT(c.rb->velocity().magnitude(), 0.05f);
  // Far too much torque spins the driven wheels: positive forward slip.
  for (auto* w : c.w) w->brakeTorque = 0;
  for (int i = 2; i < 4; ++i) c.w[i]->motorTorque = 20000.f;
  Run(0.3f);
  ASSERT_TRUE(c.w[2]->GetGroundHit(h));
  EXPECT_GT(h.forwardSlip, 0.25f);
  EXPECT_GT(c.w[2]->rpm() * 2 * Mathf::PI / 60 * kRadius,
            Vec3::Dot(c.rb->velocity(), c.root->transform()->forward()) + 1.f);
}

TEST_F(PhysicsTest, SidewaysSlipSignFollowsTheSlide) {
  MakeTerrain();
  for (float dir : {1.f, -1.f}) {
    Cart c = MakeCart({dir * 20, 3.2f, 0}, 30.f);
    Run(2.f);
    Vec3 right = c.root->transform()->right();
    c.rb->SetVelocity(right * (4.f * dir));  // shoved sideways
    Engine::Get().Frame(Time::fixedDeltaTime);
    WheelHit h;
    ASSERT_TRUE(c.w[0]->GetGroundHit(h));
    EXPECT_GT(h.sidewaysSlip * dir, 0.3f) << dir;
    EXPECT_NEAR(Vec3::Dot(h.sidewaysDir, right), 1.f, 1e-3f);
    Run(2.f);
    EXPECT_LT(c.rb->velocity().magnitude(), 0.1f);  // friction stopped the slide
  }
}

TEST_F(PhysicsTest, CartHoldsOnATenDegreeSlopeWithItsBrakes) {
  MakeTerrain(10.f);
  Terrain* t = Terrain::activeTerrain();
  float y = t->transform()->position().y + t->SampleHeight({0, 0, 0});
  Cart c = MakeCart({0, y + 1.2f, 0});
  c.root->transform()->SetRotation(Quat::Euler(-10, 0, 0));  // nose up the slope
  for (auto* w : c.w) w->brakeTorque = 2000.f;
  Run(2.f);
  Vec3 start = c.root->transform()->position();
  Run(10.f);
  EXPECT_LT(Vec3::Distance(start, c.root->transform()->position()), 0.02f);
  // Without brakes it rolls back down.
  for (auto* w : c.w) w->brakeTorque = 0;
  Run(3.f);
  EXPECT_LT(c.root->transform()->position().z, start.z - 1.f);
}

TEST_F(PhysicsTest, ShrinkingAWheelRadiusLowersTheBody) {
  MakeTerrain();
  Cart c = MakeCart({0, 3.2f, 0});
  Run(3.f);
  float before = BodyHeightAboveGround(c);
  for (auto* w : c.w) w->radius = 0.25f;
  Run(3.f);
  EXPECT_NEAR(before - BodyHeightAboveGround(c), 0.15f, 0.02f);
}

TEST_F(PhysicsTest, WheelRollingIntoATriggerGetsEnterAndExitOnce) {
  MakeTerrain();
  GameObject* patch = GameObject::Create("Mud");
  patch->transform()->SetPosition({-0.8f, 2.f, 8.f});
  BoxCollider* z = patch->AddComponent<BoxCollider>();
  z->size = {0.6f, 0.5f, 2.f};  // only under the left wheels' track
  z->isTrigger = true;
  Probe* pp = patch->AddComponent<Probe>();
  Cart c = MakeCart({0, 3.2f, 0});
  Probe* wp = c.w[0]->gameObject()->AddComponent<Probe>();
  Probe* rwp = c.w[1]->gameObject()->AddComponent<Probe>();
  Run(1.f);
  for (int i = 2; i < 4; ++i) c.w[i]->motorTorque = 300.f;
  Run(5.f);
  ASSERT_GT(c.root->transform()->position().z, 12.f);
  EXPECT_EQ(wp->enters, 1);
  EXPECT_EQ(wp->exits, 1);
  EXPECT_EQ(wp->lastOther, z);
  EXPECT_EQ(rwp->enters, 0);  // the right wheel passes beside it
  // The patch heard both left wheels (and the cart's own box never reached down to it).
  EXPECT_EQ(pp->enters, 2);
  EXPECT_EQ(pp->exits, 2);
}

TEST_F(PhysicsTest, TenMinutesOfRandomDrivingStaysFiniteAndAboveTheTerrain) {
  GameObject* tg = GameObject::Create("Terrain");
  tg->transform()->SetPosition({-300, 0, -300});
  Terrain* t = tg->AddComponent<Terrain>();
  t->size = {600, 30, 600};
  t->recipe.hills = 0.25f;
  t->recipe.featureSize = 60.f;
  t->heightmapResolution = 129;
  t->Generate();
  tg->AddComponent<TerrainCollider>();
  float y0 = t->SampleHeight({0, 0, 0});
  Cart c = MakeCart({0, y0 + 1.5f, 0});
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.f, 1.f);
  const int steps = int(600.f / Time::fixedDeltaTime);
  for (int i = 0; i < steps; ++i) {
    if (i % 50 == 0) {
      float gas = u(rng), steer = u(rng), brake = std::max(0.f, u(rng));
      for (int k = 0; k < 4; ++k) {
        c.w[k]->motorTorque = k >= 2 ? 600.f * gas : 0.f;
        c.w[k]->brakeTorque = brake > 0.7f ? 1500.f : 0.f;
        c.w[k]->steerAngle = k < 2 ? 30.f * steer : 0.f;
      }
    }
    Vec3 p = c.root->transform()->position();
    // Keep it on the map: bring it back to the middle when it wanders to the edge.
    if (std::fabs(p.x) > 250 || std::fabs(p.z) > 250) {
      c.root->transform()->SetPosition({0, t->SampleHeight({0, 0, 0}) + 1.5f, 0});
      c.rb->SetVelocity({});
    }
    Engine::Get().Frame(Time::fixedDeltaTime);
    p = c.root->transform()->position();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "step " << i;
    Vec3 v = c.rb->velocity();
    ASSERT_TRUE(std::isfinite(v.magnitude())) << "step " << i;
    ASSERT_GT(p.y, t->SampleHeight(p) - 0.05f) << "under the terrain at step " << i;
    for (auto* w : c.w) ASSERT_TRUE(std::isfinite(w->rpm()));
  }
}

// Static colliders are left alone by the step, but one moved from code (itself or through a
// parent) is met where it now is, by rays and by bodies, and no longer where it was.
TEST_F(PhysicsTest, StaticColliderMovedFromCodeIsMetWhereItIs) {
  MakeTerrain();
  GameObject* group = GameObject::Create("Group");
  GameObject* block = GameObject::Create("Block");
  block->transform()->SetParent(group->transform(), false);
  block->transform()->SetLocalPosition({0, 3, 0});
  block->AddComponent<BoxCollider>()->size = {4, 2, 4};  // top at y = 4
  Run(0.5f);
  auto top = [](Vec3 at) {
    RaycastHit hit;
    return Physics::Raycast(at + Vec3{0, 20, 0}, Vec3::down(), hit, 40.f) ? hit.point.y : -1.f;
  };
  ASSERT_NEAR(top({0, 0, 0}), 4.f, 0.05f);
  block->transform()->SetPosition({20, 3, 0});  // the block itself
  Run(0.1f);
  EXPECT_NEAR(top({20, 0, 0}), 4.f, 0.05f);
  EXPECT_NEAR(top({0, 0, 0}), 2.f, 0.05f) << "still met where it was";
  group->transform()->SetPosition({0, 0, 30});  // its parent
  Run(0.1f);
  EXPECT_NEAR(top({20, 0, 30}), 4.f, 0.05f);
  EXPECT_NEAR(top({20, 0, 0}), 2.f, 0.05f);
  GameObject* box = GameObject::Create("Box");
  box->transform()->SetPosition({20, 6, 30});
  box->AddComponent<BoxCollider>()->size = {1, 1, 1};
  box->AddComponent<Rigidbody>()->mass = 10;
  Run(2.f);
  EXPECT_NEAR(box->transform()->position().y, 4.5f, 0.05f) << "resting on the moved block";
}

// A scene loaded again steps exactly as it did the first time (a restarted stage plays the same):
// a pile of boxes tumbling over a row of static blocks, twice in one process. The broadphase and
// solver keep history between scenes unless the emptied world resets them.
TEST_F(PhysicsTest, SceneLoadedAgainStepsTheSame) {
  auto run = [&] {
    Engine::Reset();
    PhysicsSystem::Install();
    MakeTerrain();
    for (int i = 0; i < 12; ++i) {
      GameObject* b = GameObject::Create("Block");
      b->transform()->SetPositionAndRotation({float(i % 4) * 1.7f - 2.5f, 2.4f, float(i / 4) * 1.7f - 1.7f},
                                             Quat::Euler(0, float(i) * 17.f, 0));
      b->AddComponent<BoxCollider>()->size = {1.5f, 0.8f, 1.5f};
    }
    std::vector<Transform*> pile;
    for (int i = 0; i < 16; ++i) {
      GameObject* b = GameObject::Create("Box");
      b->transform()->SetPositionAndRotation({float(i % 4) * 0.9f - 1.3f, 4.f + float(i / 4) * 1.1f, float(i % 3) * 0.8f - 0.8f},
                                             Quat::Euler(float(i) * 11.f, float(i) * 23.f, float(i) * 7.f));
      b->AddComponent<BoxCollider>()->size = {0.8f, 0.8f, 0.8f};
      b->AddComponent<Rigidbody>()->mass = 20.f + float(i);
      pile.push_back(b->transform());
    }
    for (int step = 0; step < 200; ++step) Engine::Get().Frame(Time::fixedDeltaTime);
    std::vector<Vec3> at;
    for (Transform* t : pile) at.push_back(t->position());
    return at;
  };
  const std::vector<Vec3> first = run(), again = run();
  float moved = 0.f;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].x, again[i].x) << i;
    EXPECT_EQ(first[i].y, again[i].y) << i;
    EXPECT_EQ(first[i].z, again[i].z) << i;
    moved = std::max(moved, std::fabs(first[i].y - 4.f));
  }
  EXPECT_GT(moved, 1.f) << "the pile must have fallen and settled for the check to mean anything";
}

TEST_F(PhysicsTest, SceneFileBuildsBodiesCollidersAndGravity) {
  const char* text = R"({"name": "P", "settings": {"gravity": [0, -5, 0]}, "objects": [
    {"name": "Floor", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [20, 1, 20], "sharedMaterial": "Ice"}]},
    {"name": "Crate", "position": [0, 3, 0], "components": [
      {"type": "Rigidbody", "mass": 3, "drag": 0.5},
      {"type": "BoxCollider", "size": [1, 1, 1]}]}]})";
  std::vector<std::string> errors;
  ASSERT_TRUE(res::LoadSceneFromText(text, "p.json", errors)) << (errors.empty() ? "" : errors[0]);
  Run(0.1f);
  EXPECT_NEAR(Physics::gravity().y, -5.f, 1e-6f);
  auto* floor = GameObject::Find("Floor")->GetComponent<BoxCollider>();
  ASSERT_TRUE(floor->sharedMaterial);
  EXPECT_EQ(floor->sharedMaterial, PhysicMaterial::Find("Ice"));  // one instance per name
  Bounds b = floor->bounds();
  EXPECT_NEAR(b.size().x, 20.f, 1e-3f);
  EXPECT_NEAR(b.center.y, -0.5f, 1e-3f);
  Run(3.f);
  EXPECT_NEAR(GameObject::Find("Crate")->transform()->position().y, 0.5f, 0.05f);
}

}  // namespace
