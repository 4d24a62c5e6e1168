// One physics step of the six-wheel test truck with every aid on (controller, six truck wheels,
// anti-roll bars, steering and traction helpers, stability check, ABS/TCS) against the bare
// wheel-collider cart (same body, wheels and ground, plain torques written by code), in one run.
// Also counts heap allocations in a steady truck step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/AllocTrace.h"
#include "bench/SoundSources.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"
#include "game/ground/TRK_WheelCollider.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;

namespace {

constexpr float kDt = 0.02f;

// 400 m square: both worlds stay on it for the 1500 steps between resets. Much larger boxes
// (kilometres) make the wheel rays miss or land centimetres off, and the wheels then never touch
// the ground: both bodies lie on their sides and the figures measure an overturned truck.
void Ground() {
  GameObject* g = GameObject::Create("Ground");
  g->transform()->SetPosition({0, -1, 0});
  auto* b = g->AddComponent<BoxCollider>();
  b->size = {400.f, 2.f, 400.f};
  b->sharedMaterial = PhysicMaterial::Find("Ground");
  b->MarkDirty();
}

// One engine frame of exactly one fixed step: FixedUpdate of every component, the physics step,
// then the frame's Update (the wheels' drive update, the controller's inputs and heat).
void Step() { Engine::Get().Frame(kDt); }

struct TruckWorld {
  TRK_CarControllerV3* car = nullptr;
  int steps = 0;
  void Build() {
    Engine::Reset();
    Resources::ClearCache();
    TRK_Settings::ResetInstance();
    PhysicsSystem::Install();
    Ground();
    GameObject* t = res::InstantiatePrefab("prefabs/TestTruck");
    if (!t) {
      std::fprintf(stderr, "truck_bench: prefabs/TestTruck not found under %s\n", Resources::DataDir().c_str());
      std::exit(2);
    }
    t->transform()->SetPosition({0, 1.2f, 0});
    car = t->GetComponent<TRK_CarControllerV3>();
    car->Settings().controllerType = ControllerType::Custom;  // pedals written below
    car->ABS = car->TCS = car->ESP = car->steeringHelper = car->tractionHelper = true;
    car->ChangeWheel(1);  // every wheel driven: the heaviest wheel work
    for (int i = 0; i < 100; ++i) Step();  // settle and start the engine
  }
  void Tick() {
    car->gasInput = 0.6f;
    car->steerInput = (steps / 200) % 2 ? 0.5f : -0.5f;
    if (++steps % 1500 == 0) {
      car->transform()->SetPositionAndRotation({0, 1.2f, 0}, Quat::Identity());
      car->rigid->SetVelocity({});
      car->rigid->SetAngularVelocity({});
    }
    Step();
  }
};

// The same body and wheels with no game components: torques set directly each step.
struct CartWorld {
  std::vector<WheelCollider*> wheels;
  Rigidbody* rb = nullptr;
  GameObject* cart = nullptr;
  int steps = 0;
  void Build() {
    Engine::Reset();
    PhysicsSystem::Install();
    Ground();
    cart = GameObject::Create("Cart");
    cart->transform()->SetPosition({0, 1.2f, 0});
    auto* box = cart->AddComponent<BoxCollider>();
    box->center = {0, 0.55f, 0};
    box->size = {2.4f, 1.3f, 7.f};
    rb = cart->AddComponent<Rigidbody>();
    rb->mass = 6000;
    const float z[3] = {2.6f, -1.f, -2.5f};
    for (float zz : z)
      for (float x : {-1.15f, 1.15f}) {
        GameObject* w = GameObject::Create("W");
        w->transform()->SetParent(cart->transform(), false);
        w->transform()->SetLocalPosition({x, -0.25f, zz});
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.55f;
        wc->suspensionDistance = 0.35f;
        wc->suspensionSpring = {90000, 9000, 0.5f};
        wc->mass = 400;
        wheels.push_back(wc);
      }
    for (int i = 0; i < 100; ++i) Step();
  }
  void Tick() {
    float steer = (steps / 200) % 2 ? 15.f : -15.f;
    // Drive up to the truck's first-gear pace (about 18 km/h) and coast above it: faster, the
    // cart rolls over in the turns and the rest of the run measures a body on its side.
    const float torque = rb->velocity().magnitude() < 5.f ? 3000.f : 0.f;
    for (size_t i = 0; i < wheels.size(); ++i) {
      wheels[i]->motorTorque = torque;
      wheels[i]->steerAngle = i < 2 ? steer : 0.f;
    }
    if (++steps % 1500 == 0) {
      cart->transform()->SetPositionAndRotation({0, 1.2f, 0}, Quat::Identity());
      rb->SetVelocity({});
      rb->SetAngularVelocity({});
    }
    Step();
  }
};

double g_truckNs = 0, g_cartNs = 0;

void BM_TruckStep(benchmark::State& st) {
  SetLogEcho(false);
  TruckWorld w;
  w.Build();
  for (auto _ : st) w.Tick();
}
void BM_CartStep(benchmark::State& st) {
  SetLogEcho(false);
  CartWorld w;
  w.Build();
  for (auto _ : st) w.Tick();
}

class Capture : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      double ns = r.GetAdjustedRealTime();
      if (r.benchmark_name().find("BM_TruckStep") != std::string::npos) g_truckNs = ns;
      if (r.benchmark_name().find("BM_CartStep") != std::string::npos) g_cartNs = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(BM_TruckStep)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_CartStep)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The data folder: $TRUCK_DATA, else the checkout's data/ this program was built from.
  if (const char* env = std::getenv("TRUCK_DATA"); !env || !*env) Resources::SetDataDir(BENCH_DATA_DIR);
  // --trace-allocs (after Google Benchmark's own flags): where the steady steps allocate.
  bool trace = argc > 1 && std::strcmp(argv[argc - 1], "--trace-allocs") == 0;
  Capture rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Allocations in steady truck steps (no gear change runs while held in first gear). The sound
  // sources of gear changes and crashes are the only allowed allocations: steps in which one came
  // or went are left out (bench/SoundSources.h).
  SetLogEcho(false);
  TruckWorld w;
  w.Build();
  for (int i = 0; i < 200; ++i) w.Tick();
  const int n = 500;
  bench::SoundSources sound;
  sound.truck = w.car->gameObject();
  sound.Changed();
  long long allocs = 0, soundAllocs = 0;
  int counted = 0, wheelsDown = 0, wheelSteps = 0;
  if (trace) bench::AllocTrace::Start();
  for (int i = 0; i < n; ++i) {
    const long long a0 = bench::Allocs();
    w.Tick();
    const long long a = bench::Allocs() - a0;
    for (const auto& wh : w.car->allWheelColliders)
      if (wh && wh->wheelCollider()) wheelsDown += wh->wheelCollider()->isGrounded(), ++wheelSteps;
    if (sound.Changed()) {
      soundAllocs += a;
    } else {
      allocs += a;
      ++counted;
    }
  }
  bench::AllocTrace::Stop();
  if (trace) bench::AllocTrace::Print(n, "step");
  std::printf("%d of %d steps counted; %d with a sound source made or gone (%lld allocations) left out\n", counted, n,
              n - counted, soundAllocs);
  // The figures mean something only for a truck on its wheels.
  const double down = wheelSteps ? double(wheelsDown) / wheelSteps : 0.0;
  std::printf("truck wheels on the ground in %.1f%% of wheel steps\n", 100.0 * down);
  if (down < 0.9) std::fprintf(stderr, "truck_bench: the truck is not driving on its wheels; the figures are not valid\n");
  std::printf("FIGURE truck_step_vs_cart_step %.3f\n", g_cartNs > 0 ? g_truckNs / g_cartNs : 0.0);
  std::printf("FIGURE truck_allocs_per_step %.3f\n", counted ? double(allocs) / counted : 0.0);
  benchmark::Shutdown();
  return 0;
}
