// The frame loop's own cost: 1000 components that override Update, and 1000 waiting routines.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/AllocCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

#include <chrono>

using namespace eng;

namespace {
class Spinner : public Component {
 public:
  float angle = 0;
  void Update() override { angle += 90.f * Time::deltaTime; }
};
class Sleeper : public Component {
 public:
  // Counts wake-ups. The wait is 1e6 s of game time, about 60 million frames at 1/60 s each, so
  // the timed frames measure routines that stay suspended.
  int woke = 0;
  Routine Sleep() {
    for (;;) {
      co_await WaitForSeconds{1e6f};
      ++woke;
    }
  }
};
// Present but does nothing per frame: must cost nothing.
class Idle : public Component {};

double g_nsPerComponentFrame = 0;
// The benchmark library may call a benchmark several times with growing iteration counts; each
// call overwrites its figure, so the last one is printed. A benchmark left out by a filter leaves
// its figure at 0.
double g_allocsPerFrameUpdate = 0;
double g_allocsPerFrameRoutines = 0;

// Builds n objects with two components each, of which only the Spinner overrides Update.
void SetUpUpdaters(int n) {
  Engine::Reset();
  SetLogEcho(false);
  for (int i = 0; i < n; ++i) {
    GameObject* go = GameObject::Create("s");
    go->AddComponent<Spinner>();
    go->AddComponent<Idle>();
  }
  Engine::Get().Frame(1.f / 60);  // Start runs here
}

void BM_Update1000(benchmark::State& state) {
  SetUpUpdaters(1000);
  // Taken after the set-up and its first frame, so building the scene is not counted.
  long long a0 = bench::Allocs();
  long long frames = 0;
  for (auto _ : state) {
    Engine::Get().Frame(1.f / 60);
    ++frames;
  }
  g_allocsPerFrameUpdate = double(bench::Allocs() - a0) / double(frames);
  // One item is one Spinner update, so the 1000 must match the count given to SetUpUpdaters.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Update1000);

void BM_Routines1000(benchmark::State& state) {
  Engine::Reset();
  SetLogEcho(false);
  for (int i = 0; i < 1000; ++i) {
    auto* s = GameObject::Create("r")->AddComponent<Sleeper>();
    s->StartCoroutine(s->Sleep());
  }
  Engine::Get().Frame(1.f / 60);
  long long a0 = bench::Allocs();
  long long frames = 0;
  for (auto _ : state) {
    Engine::Get().Frame(1.f / 60);
    ++frames;
  }
  g_allocsPerFrameRoutines = double(bench::Allocs() - a0) / double(frames);
}
BENCHMARK(BM_Routines1000);

// Measured once outside the framework so the figure is a plain number.
void MeasureNsPerComponentFrame() {
  // Builds its own scene, since the benchmarks run before it and may have left the sleeping
  // routines in the engine.
  SetUpUpdaters(1000);
  const int frames = 2000;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) Engine::Get().Frame(1.f / 60);
  auto t1 = std::chrono::steady_clock::now();
  // Whole-frame time shared among the Spinners: 20 ms for 2000 frames of 1000 is 20,000,000 /
  // 2,000,000 = 10 ns.
  g_nsPerComponentFrame = std::chrono::duration<double, std::nano>(t1 - t0).count() / (frames * 1000.0);
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Runs whatever the benchmark filter selects, so this figure is measured every time.
  MeasureNsPerComponentFrame();
  std::printf("FIGURE ns_per_component_frame %.2f\n", g_nsPerComponentFrame);
  std::printf("FIGURE allocs_per_steady_frame_updates %.2f\n", g_allocsPerFrameUpdate);
  std::printf("FIGURE allocs_per_steady_frame_routines %.2f\n", g_allocsPerFrameRoutines);
  return 0;
}
