// One physics step of the six-wheel test truck with every aid on (controller, six truck wheels,
// anti-roll bars, steering and traction helpers, stability check, ABS/TCS) against the bare
// wheel-collider cart (same body, wheels and ground, plain torques written by code), in one run.
// Also counts heap allocations in a steady truck step.
//
// Like for like: both drive level 1's own heightfield from stage 1's start (a flat box would send
// every wheel ray through the convex-cast path the game never takes), under one pedal programme
// (gas 0.6 up to 18 km/h, then coasting; a slalom of a quarter lock each way, swapped every 4 s), in
// interleaved rounds from a fresh build each, so both see the same machine state. The wheels'
// grounded share is printed for both; the figure is only valid when both are on their wheels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/AllocTrace.h"
#include "bench/Callgrind.h"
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
constexpr int kResetSteps = 1500;  // back to the start before the slalom leaves the course
const Vec3 kStart{0.f, 7.05f, -205.f};  // stage 1's truck, facing +Z down its course
constexpr float kSteerDegrees = 40.f;   // the truck's low-speed steering lock, for the cart

// Level 1's terrain object only, as a scene of its own (read once).
std::string g_terrainScene;

bool ReadTerrainScene() {
  const std::string path = Resources::DataDir() + "/scenes/Level1.json";
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  json level = json::parse(ss.str(), nullptr, false);
  if (level.is_discarded() || !level.contains("objects")) return false;
  for (const json& o : level["objects"]) {
    if (o.value("name", "") != "Terrain") continue;
    json scene = {{"name", "TruckBench"}, {"objects", json::array({o})}};
    g_terrainScene = scene.dump();
    return true;
  }
  return false;
}

void Ground() {
  std::vector<std::string> errors;
  if (!res::LoadSceneFromText(g_terrainScene, "truck_bench terrain", errors)) {
    std::fprintf(stderr, "truck_bench: level 1's terrain refused: %s\n", errors.empty() ? "?" : errors[0].c_str());
    std::exit(2);
  }
}

// One engine frame of exactly one fixed step: FixedUpdate of every component, the physics step,
// then the frame's Update (the wheels' drive update, the controller's inputs and heat).
void Step() { Engine::Get().Frame(kDt); }

// The pedal programme both sides follow: gas in [0, 1], steering in [-1, 1] (positive right).
struct Pedals {
  float gas, steer;
};
Pedals Programme(int step, float speed) {
  // The first leg is half as long, so the heading swings about the course's own line.
  return {speed < 5.f ? 0.6f : 0.f, ((step + 100) / 200) % 2 ? 0.25f : -0.25f};
}

struct TruckWorld {
  TRK_CarControllerV3* car = nullptr;
  int steps = 0;
  long long wheelSteps = 0, wheelsDown = 0;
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
    t->transform()->SetPosition(kStart);
    car = t->GetComponent<TRK_CarControllerV3>();
    car->Settings().controllerType = ControllerType::Custom;  // pedals written below
    car->ABS = car->TCS = car->ESP = car->steeringHelper = car->tractionHelper = true;
    car->ChangeWheel(1);  // every wheel driven: the heaviest wheel work
    for (int i = 0; i < 100; ++i) Step();  // settle and start the engine
  }
  void Tick() {
    const Pedals p = Programme(steps, car->rigid->velocity().magnitude());
    car->gasInput = p.gas;
    car->steerInput = p.steer;
    if (++steps % kResetSteps == 0) {
      car->transform()->SetPositionAndRotation(kStart, Quat::Identity());
      car->rigid->SetVelocity({});
      car->rigid->SetAngularVelocity({});
    }
    Step();
  }
  void CountGrounded() {
    for (const auto& wh : car->allWheelColliders)
      if (wh && wh->wheelCollider()) wheelsDown += wh->wheelCollider()->isGrounded(), ++wheelSteps;
  }
};

// The same body and wheels with no game components: torques set directly each step.
struct CartWorld {
  std::vector<WheelCollider*> wheels;
  Rigidbody* rb = nullptr;
  GameObject* cart = nullptr;
  int steps = 0;
  long long wheelSteps = 0, wheelsDown = 0;
  void Build() {
    Engine::Reset();
    PhysicsSystem::Install();
    Ground();
    cart = GameObject::Create("Cart");
    cart->transform()->SetPosition(kStart);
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
    // Torque per wheel at full gas: about what the truck's first gear puts on each wheel.
    const Pedals p = Programme(steps, rb->velocity().magnitude());
    for (size_t i = 0; i < wheels.size(); ++i) {
      wheels[i]->motorTorque = p.gas * 2000.f;
      wheels[i]->steerAngle = i < 2 ? p.steer * kSteerDegrees : 0.f;
    }
    if (++steps % kResetSteps == 0) {
      cart->transform()->SetPositionAndRotation(kStart, Quat::Identity());
      rb->SetVelocity({});
      rb->SetAngularVelocity({});
    }
    Step();
  }
  void CountGrounded() {
    for (WheelCollider* w : wheels) wheelsDown += w->isGrounded(), ++wheelSteps;
  }
};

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

// One round: a fresh world, then a whole reset period timed, then the grounded share of the same
// steps counted (the counting kept out of the timing by running the period twice).
template <class W> double TimeRound(long long& down, long long& all, bool collect) {
  W w;
  w.Build();
  const auto t0 = std::chrono::steady_clock::now();
  {
    bench::Collect c(collect);
    for (int i = 0; i < kResetSteps; ++i) w.Tick();
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / kResetSteps;
  for (int i = 0; i < kResetSteps; ++i) {
    w.Tick();
    w.CountGrounded();
  }
  down += w.wheelsDown;
  all += w.wheelSteps;
  return ns;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

BENCHMARK(BM_TruckStep)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_CartStep)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv) {
  // --collect truck|cart: callgrind counts only that side's timed steps (bench/Callgrind.h).
  const std::string side = bench::CollectSide(argc, argv);
  benchmark::Initialize(&argc, argv);
  // The data folder: $TRUCK_DATA, else the checkout's data/ this program was built from.
  if (const char* env = std::getenv("TRUCK_DATA"); !env || !*env) Resources::SetDataDir(BENCH_DATA_DIR);
  // --trace-allocs (after Google Benchmark's own flags): where the steady steps allocate.
  bool trace = argc > 1 && std::strcmp(argv[argc - 1], "--trace-allocs") == 0;
  if (!ReadTerrainScene()) {
    std::fprintf(stderr, "truck_bench: no Terrain object in %s/scenes/Level1.json\n", Resources::DataDir().c_str());
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  SetLogEcho(false);
  std::vector<double> truckNs, cartNs;
  long long truckDown = 0, truckAll = 0, cartDown = 0, cartAll = 0;
  for (int round = 0; round < 7; ++round) {
    truckNs.push_back(TimeRound<TruckWorld>(truckDown, truckAll, side == "truck"));
    cartNs.push_back(TimeRound<CartWorld>(cartDown, cartAll, side == "cart"));
  }
  const double truckStep = Median(truckNs), cartStep = Median(cartNs);
  // Allocations in steady truck steps (no gear change runs while held in first gear). The sound
  // sources of gear changes and crashes are the only allowed allocations: steps in which one came
  // or went are left out (bench/SoundSources.h).
  TruckWorld w;
  w.Build();
  for (int i = 0; i < 200; ++i) w.Tick();
  const int n = 500;
  bench::SoundSources sound;
  sound.truck = w.car->gameObject();
  sound.Changed();
  long long allocs = 0, soundAllocs = 0;
  int counted = 0;
  if (trace) bench::AllocTrace::Start();
  for (int i = 0; i < n; ++i) {
    const long long a0 = bench::Allocs();
    w.Tick();
    const long long a = bench::Allocs() - a0;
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
  // The figures mean something only for vehicles on their wheels.
  const double downTruck = truckAll ? double(truckDown) / truckAll : 0.0,
               downCart = cartAll ? double(cartDown) / cartAll : 0.0;
  if (!side.empty()) std::printf("callgrind collected the %s's %d timed steps\n", side.c_str(), 7 * kResetSteps);
  std::printf("truck %.1f us/step, cart %.1f us/step (median of 7 interleaved rounds)\n", truckStep / 1000,
              cartStep / 1000);
  std::printf("wheels on the ground: truck %.1f%%, cart %.1f%% of wheel steps\n", 100.0 * downTruck, 100.0 * downCart);
  if (downTruck < 0.9 || downCart < 0.9)
    std::fprintf(stderr, "truck_bench: a vehicle is not driving on its wheels (below 90%% grounded); the ratio is not valid\n");
  std::printf("FIGURE truck_step_vs_cart_step %.3f\n", cartStep > 0 ? truckStep / cartStep : 0.0);
  std::printf("FIGURE truck_allocs_per_step %.3f\n", counted ? double(allocs) / counted : 0.0);
  benchmark::Shutdown();
  return 0;
}
