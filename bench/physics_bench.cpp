// Six-wheel cart on a hilly terrain: our ray-cast wheel collider against Bullet's own
// btRaycastVehicle with the same wheels, terrain and step, in one run. Also counts heap
// allocations (ours and Bullet's) in a steady physics step.
//
// Like for like: Bullet's default vehicle raycaster only reports hits on rigid bodies, so its
// ground is a static rigid body (mass 0), not a bare collision object (on which its rays find
// nothing, its wheels never touch and its chassis just lies on the terrain). Both sides count
// the share of wheel steps with the wheel on the ground over the timed rounds; the figure is
// only valid when both are on their wheels (warned below 90 %) for about the same share.
#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "bench/AllocCounter.h"
#include "bench/Callgrind.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/WheelCollider.h"

using namespace eng;

namespace {

// Bullet allocates through its own hooks, not operator new: count those too.
void* CountedAlloc(size_t n) {
  bench::g_allocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void CountedFree(void* p) { std::free(p); }

constexpr float kDt = 0.02f, kMass = 1500.f, kRadius = 0.45f, kTravel = 0.3f, kSpring = 40000.f,
                kDamper = 4000.f;
constexpr int kRes = 129;
// Both sides drive only below this speed (m/s) and coast above it: Bullet's vehicle has no
// rolling drag, and left to speed up it leaves the ground on the hills and the ratio would time
// a flying body.
constexpr float kCruise = 8.f;
const float kAxleZ[3] = {1.6f, -0.6f, -1.8f};

// The same heights for both worlds (0..1 of 20 m), from our terrain recipe.
std::vector<float> Heights() {
  Engine::Reset();
  GameObject* go = GameObject::Create("T");
  Terrain* t = go->AddComponent<Terrain>();
  t->heightmapResolution = kRes;
  t->size = {400, 20, 400};
  t->recipe.hills = 0.2f;
  t->recipe.featureSize = 50.f;
  t->Generate();
  return t->heights;
}

struct Ours {
  GameObject* cart = nullptr;
  Rigidbody* rb = nullptr;
  std::vector<WheelCollider*> wheels;
  float startY = 0;
  int steps = 0;
  long long wheelSteps = 0, wheelsDown = 0;
  float farthest = 0.f;  // the cart's greatest distance from the middle, on the ground plane
  // trees: static trigger capsules like level 1's (a tree's hook finder), in a block in one
  // corner of the field, well away from where the cart drives.
  void Build(const std::vector<float>& h, int trees = 0) {
    Engine::Reset();
    PhysicsSystem::Install();
    GameObject* tg = GameObject::Create("Terrain");
    tg->transform()->SetPosition({-200, 0, -200});
    Terrain* t = tg->AddComponent<Terrain>();
    t->size = {400, 20, 400};
    t->SetHeights(kRes, h);
    tg->AddComponent<TerrainCollider>();
    startY = t->SampleHeight({0, 0, 0}) + 1.5f;
    const int side = int(std::ceil(std::sqrt(float(trees))));
    for (int i = 0; i < trees; ++i) {
      const Vec3 at{150.f + 1.2f * float(i % side), 0.f, 150.f + 1.2f * float(i / side)};
      GameObject* tree = GameObject::Create("Tree");
      tree->transform()->SetPosition({at.x, t->SampleHeight(at), at.z});
      auto* trunk = tree->AddComponent<CapsuleCollider>();
      trunk->isTrigger = true;
      trunk->radius = 0.55f;
      trunk->height = 5.27f;
      trunk->center = {0.f, 2.64f, 0.f};
    }
    cart = GameObject::Create("Cart");
    cart->transform()->SetPosition({0, startY, 0});
    cart->AddComponent<BoxCollider>()->size = {2.f, 0.8f, 4.5f};
    rb = cart->AddComponent<Rigidbody>();
    rb->mass = kMass;
    for (int a = 0; a < 3; ++a)
      for (int s = -1; s <= 1; s += 2) {
        GameObject* w = GameObject::Create("W");
        w->transform()->SetParent(cart->transform(), false);
        w->transform()->SetLocalPosition({s * 1.f, -0.4f, kAxleZ[a]});
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = kRadius;
        wc->suspensionDistance = kTravel;
        wc->suspensionSpring = {kSpring, kDamper, 0.5f};
        wheels.push_back(wc);
      }
    for (int i = 0; i < 100; ++i) Step();  // settle
  }
  void Step() {
    float steer = 20.f * std::sin(steps * 0.01f);
    for (size_t i = 0; i < wheels.size(); ++i) {
      wheels[i]->motorTorque = i >= 2 && rb->velocity().magnitude() < kCruise ? 600.f : 0.f;
      wheels[i]->steerAngle = i < 2 ? steer : 0.f;
    }
    if (++steps % 1500 == 0) {  // back to the middle before it leaves the map
      cart->transform()->SetPositionAndRotation({0, startY, 0}, Quat::Identity());
      rb->SetVelocity({});
      rb->SetAngularVelocity({});
    }
    PhysicsSystem::Get().Step(kDt);
  }
  void CountGrounded() {
    for (WheelCollider* w : wheels) wheelsDown += w->isGrounded(), ++wheelSteps;
    const Vec3 p = cart->transform()->position();
    farthest = std::max(farthest, std::sqrt(p.x * p.x + p.z * p.z));
  }
};

struct Theirs {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<float> data;
  std::unique_ptr<btHeightfieldTerrainShape> terrain;
  std::unique_ptr<btRigidBody> ground;
  btBoxShape chassisShape{btVector3(1.f, 0.4f, 2.25f)};
  std::unique_ptr<btRigidBody> chassis;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  float startY = 0;
  int steps = 0;
  long long wheelSteps = 0, wheelsDown = 0;
  void Build(const std::vector<float>& h) {
    world.setGravity(btVector3(0, -9.81f, 0));
    data.resize(h.size());
    float mn = 1e9f, mx = -1e9f;
    for (size_t i = 0; i < h.size(); ++i) {
      data[i] = h[i] * 20.f;
      mn = std::min(mn, data[i]);
      mx = std::max(mx, data[i]);
    }
    terrain = std::make_unique<btHeightfieldTerrainShape>(kRes, kRes, data.data(), mn, mx, 1, false);
    terrain->setLocalScaling(btVector3(400.f / (kRes - 1), 1, 400.f / (kRes - 1)));
    terrain->buildAccelerator();
    // A static rigid body: the only kind of ground btDefaultVehicleRaycaster accepts a hit on.
    btRigidBody::btRigidBodyConstructionInfo groundInfo(0.f, nullptr, terrain.get());
    ground = std::make_unique<btRigidBody>(groundInfo);
    btTransform gt;
    gt.setIdentity();
    gt.setOrigin(btVector3(0, (mn + mx) * 0.5f, 0));
    ground->setWorldTransform(gt);
    world.addRigidBody(ground.get());
    // Middle of the field: the same spot as ours (the field's centre sample).
    startY = data[(kRes / 2) * kRes + kRes / 2] + 1.5f;
    btVector3 inertia;
    chassisShape.calculateLocalInertia(kMass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &chassisShape, inertia);
    chassis = std::make_unique<btRigidBody>(info);
    Reset();
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(chassis.get());
    raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    // Bullet's suspension constants are per kilogram of chassis.
    tuning.m_suspensionStiffness = kSpring / kMass;
    tuning.m_suspensionDamping = kDamper / kMass;
    tuning.m_suspensionCompression = kDamper / kMass;
    tuning.m_maxSuspensionForce = kMass * 9.81f * 4;
    tuning.m_maxSuspensionTravelCm = kTravel * 100;
    tuning.m_frictionSlip = 1.f;
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    for (int a = 0; a < 3; ++a)
      for (int s = -1; s <= 1; s += 2)
        vehicle->addWheel(btVector3(s * 1.f, -0.4f, kAxleZ[a]), btVector3(0, -1, 0), btVector3(-1, 0, 0), kTravel,
                          kRadius, tuning, a == 0);
    world.addAction(vehicle.get());
    for (int i = 0; i < 100; ++i) Step();
  }
  ~Theirs() {
    world.removeAction(vehicle.get());
    world.removeRigidBody(chassis.get());
    world.removeRigidBody(ground.get());
  }
  void Reset() {
    btTransform t;
    t.setIdentity();
    t.setOrigin(btVector3(0, startY, 0));
    chassis->setWorldTransform(t);
    chassis->setLinearVelocity(btVector3(0, 0, 0));
    chassis->setAngularVelocity(btVector3(0, 0, 0));
  }
  void Step() {
    float steer = 20.f * std::sin(steps * 0.01f) * 3.14159f / 180.f;
    for (int i = 0; i < vehicle->getNumWheels(); ++i) {
      vehicle->applyEngineForce(i >= 2 && chassis->getLinearVelocity().length() < kCruise ? 600.f / kRadius : 0.f, i);
      vehicle->setSteeringValue(i < 2 ? steer : 0.f, i);
    }
    if (++steps % 1500 == 0) Reset();
    world.stepSimulation(kDt, 0, kDt);
  }
  void CountGrounded() {
    for (int i = 0; i < vehicle->getNumWheels(); ++i)
      wheelsDown += vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact, ++wheelSteps;
  }
};

double g_oursNs = 0, g_theirsNs = 0, g_allocsPerStep = 0;

void BM_OurWheelCollider(benchmark::State& state) {
  Ours o;
  o.Build(Heights());
  for (auto _ : state) o.Step();
}
void BM_BulletRaycastVehicle(benchmark::State& state) {
  Theirs t;
  t.Build(Heights());
  for (auto _ : state) t.Step();
}
BENCHMARK(BM_OurWheelCollider)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletRaycastVehicle)->Unit(benchmark::kMicrosecond);

// Time per step of one round (the rounds are interleaved, so both see the same machine state),
// then the same number of steps again with the grounded count (kept out of the timing).
template <class W> double TimeSteps(W& w, int n, bool collect) {
  auto t0 = std::chrono::steady_clock::now();
  {
    bench::Collect c(collect);
    for (int i = 0; i < n; ++i) w.Step();
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
  for (int i = 0; i < n; ++i) {
    w.Step();
    w.CountGrounded();
  }
  return ns;
}

double Share(long long down, long long all) { return all ? double(down) / double(all) : 0.0; }

}  // namespace

int main(int argc, char** argv) {
  // --collect ours|bullet|trees0|trees1600: callgrind counts only those timed steps
  // (bench/Callgrind.h).
  const std::string side = bench::CollectSide(argc, argv);
  SetLogEcho(false);
  btAlignedAllocSetCustom(&CountedAlloc, &CountedFree);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  std::vector<float> h = Heights();
  auto ours = std::make_unique<Ours>();
  ours->Build(h);
  auto theirs = std::make_unique<Theirs>();
  theirs->Build(h);
  std::vector<double> ro, rt;
  for (int round = 0; round < 7; ++round) {
    ro.push_back(TimeSteps(*ours, 2000, side == "ours"));
    rt.push_back(TimeSteps(*theirs, 2000, side == "bullet"));
  }
  std::sort(ro.begin(), ro.end());
  std::sort(rt.begin(), rt.end());
  g_oursNs = ro[ro.size() / 2];
  g_theirsNs = rt[rt.size() / 2];
  // Steady steps: no reset inside the window (the reset teleports, which may rebuild nothing
  // but is not a steady step either).
  const int n = 1000;
  ours->steps = 1;
  long long a0 = bench::Allocs();
  for (int i = 0; i < n; ++i) ours->Step();
  g_allocsPerStep = double(bench::Allocs() - a0) / n;
  std::printf("ours %.0f ns/step, btRaycastVehicle %.0f ns/step\n", g_oursNs, g_theirsNs);
  const double downOurs = Share(ours->wheelsDown, ours->wheelSteps),
               downTheirs = Share(theirs->wheelsDown, theirs->wheelSteps);
  std::printf("wheels on the ground: ours %.1f%%, btRaycastVehicle %.1f%% of wheel steps\n", 100.0 * downOurs,
              100.0 * downTheirs);
  if (downOurs < 0.9 || downTheirs < 0.9)
    std::fprintf(stderr, "physics_bench: a vehicle is not on its wheels (below 90%% grounded); the ratio is not valid\n");
  // The same cart with 1600 far trees (static trigger colliders) and with none, in interleaved
  // rounds from a fresh world each: what a forest costs a step where the truck is not.
  ours.reset();
  std::vector<double> bare, forest;
  float farthest = 0.f;
  for (int round = 0; round < 5; ++round) {
    for (int trees : {0, 1600}) {
      Ours o;
      o.Build(h, trees);
      (trees ? forest : bare).push_back(TimeSteps(o, 1500, side == "trees" + std::to_string(trees)));
      farthest = std::max(farthest, o.farthest);
    }
  }
  std::sort(bare.begin(), bare.end());
  std::sort(forest.begin(), forest.end());
  const double bareNs = bare[bare.size() / 2], forestNs = forest[forest.size() / 2];
  std::printf("cart step with no trees %.0f ns, with 1600 far trees %.0f ns (the cart kept within %.0f m of the "
              "middle; the trees start 212 m out)\n", bareNs, forestNs, farthest);
  if (!side.empty())
    std::printf("callgrind collected %d timed steps of %s\n", side.rfind("trees", 0) == 0 ? 5 * 1500 : 7 * 2000,
                side.c_str());
  std::printf("FIGURE wheel_vs_raycast_vehicle %.3f\n", g_oursNs / g_theirsNs);
  std::printf("FIGURE trees_1600_vs_0 %.3f\n", forestNs / bareNs);
  std::printf("FIGURE allocs_per_physics_step %.2f\n", g_allocsPerStep);
  benchmark::Shutdown();
  return 0;
}
