// The whole game, headless: from the main menu a stage of level 1 is tapped (as a player would,
// through the headless runner), and the autopilot drives it for 60 s of game time at 60 frames a
// second. Prints
//   FIGURE level_sim_realtime_factor <x>  game seconds per CPU second of this thread (median run)
//   FIGURE level_allocs_per_frame <n>     heap allocations per frame over the whole 60 s drive
//   FIGURE steady_frame_allocs <n>        the same over 10 s of the mud and rain crawl
//   FIGURE menu_to_level_ms <t>           tap on the stage button to the end of the level's first frame
//   FIGURE level_peak_rss_mb <m>          peak resident set of the process after the first run
// The machine may be shared: the run is repeated (--runs N, default 3) and the median of each time
// is quoted, CPU time rather than wall time for the drive. Every run starts from a fresh load
// (the runner's set-up resets the engine; the autopilot forgets its course when switched off) and must drive the
// same course as the first: the bench fails when a run ends at another spot, as that would time
// different work. Allocations are counted from the first frame after the level's load to the
// last, sound frames included.
//
// --trace-allocs lists the call stacks of the drive's allocations (all 60 s), most frequent first.
//
// Allocations: every operator new inside Engine::Frame counts. Frames in which one of the truck's
// one-shot sound sources (gear changes, crashes) came or went are left out of the steady figure
// and reported apart (bench/SoundSources.h).
#include "bench/AllocCounter.h"
#include "bench/AllocTrace.h"
#include "bench/SoundSources.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/sim/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/autopilot/Autopilot.h"

using namespace eng;

namespace {

constexpr float kDt = 1.f / 60.f;
constexpr int kDriveFrames = 60 * 60;  // 60 s of game time
// The steady window: 10 s of driving, from 20 s after the autopilot takes over (engine started,
// lever in drive, the first gears behind it).
constexpr int kWindowStart = 20 * 60, kWindowFrames = 10 * 60;

// Menu to the stage button, as tests/app/scripts/level1_stage1.sim: stage 0 finished, so stage 1
// of level 1 is open.
const char* kToStageMenu =
    "load 0\n"
    "frames 20\n"
    "prefs set Level1 int 1\n"
    "load 1\n"
    "frames 2\n"
    "tap Canvas/NewGame\n"
    "frames 2\n";
const char* kTapStage = "tap Canvas/StageMain/StagePages/Page0/1/1\n";
constexpr int kLevelBuildIndex = 2;

bool g_traceAllocs = false;

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double PeakRssMb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

struct RunResult {
  bool ok = false;
  double menuToLevelMs = 0;
  double driveWall = 0, driveCpu = 0;
  long long windowAllocs = 0;  // in the steady window, sound frames left out
  int windowFrames = 0;        // frames of the window that count
  int soundFrames = 0;         // frames of the window left out
  long long soundAllocs = 0;   // their allocations
  int allocFrames = 0;         // counted frames with any allocation
  long long maxFrameAllocs = 0;
  long long driveAllocs = 0;   // whole 60 s, everything
  std::string endStatus;       // the autopilot's line after the drive
  Vec3 endPos;                 // where the truck stands after it
};

// One frame of the drive, kept out of line so that a profiler can count the drive's frames alone:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*DriveFrame*' bench_level --runs 1
// gives the drive's instructions (divide by 3600 for a frame).
[[gnu::noinline]] void DriveFrame(Engine& engine) { engine.Frame(kDt); }

RunResult RunOnce(const std::string& dataDir) {
  RunResult r;
  std::ostringstream out, err;
  sim::ScriptRunner runner(out, err);
  sim::Options options;
  options.dataDir = dataDir;
  if (!runner.Setup(options)) {
    std::fprintf(stderr, "level_bench: set-up failed: %s\n", err.str().c_str());
    return r;
  }
  if (runner.RunText(kToStageMenu) != sim::kAllHeld) {
    std::fprintf(stderr, "level_bench: menu script failed:\n%s%s\n", out.str().c_str(), err.str().c_str());
    return r;
  }
  Engine& engine = Engine::Get();

  // Tap to the level's first frame: frames until the level is the active scene, then one more.
  auto t0 = std::chrono::steady_clock::now();
  if (runner.RunText(kTapStage) != sim::kAllHeld) {
    std::fprintf(stderr, "level_bench: stage tap failed:\n%s%s\n", out.str().c_str(), err.str().c_str());
    return r;
  }
  int loadFrames = 0;
  while (engine.activeScene().buildIndex() != kLevelBuildIndex && loadFrames < 600) {
    engine.Frame(kDt);
    ++loadFrames;
  }
  engine.Frame(kDt);
  r.menuToLevelMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (engine.activeScene().buildIndex() != kLevelBuildIndex) {
    std::fprintf(stderr, "level_bench: level 1 did not load in %d frames (scene %s)\n", loadFrames,
                 engine.activeScene().name().c_str());
    for (const std::string& l : TakeLogLines()) std::fprintf(stderr, "  %s\n", l.c_str());
    return r;
  }
  (void)TakeLogLines();

  autopilot::SetEnabled(true);
  bench::SoundSources sound;
  sound.truck = GameObject::FindWithTag("Player");
  if (!sound.truck) {
    std::fprintf(stderr, "level_bench: no truck tagged Player in the level\n");
    return r;
  }
  sound.Changed();
  const auto w0 = std::chrono::steady_clock::now();
  const double c0 = CpuSeconds();
  for (int f = 0; f < kDriveFrames; ++f) {
    if (g_traceAllocs && f == 0) bench::AllocTrace::Start();
    const long long a0 = bench::Allocs();
    DriveFrame(engine);
    const long long n = bench::Allocs() - a0;
    r.driveAllocs += n;
    const bool made = sound.Changed();
    if (f >= kWindowStart && f < kWindowStart + kWindowFrames) {
      if (made) {
        ++r.soundFrames;
        r.soundAllocs += n;
      } else {
        ++r.windowFrames;
        r.windowAllocs += n;
        r.allocFrames += n > 0;
        r.maxFrameAllocs = std::max(r.maxFrameAllocs, n);
      }
    }
    // The runner's log capture keeps the lines; emptying it is bookkeeping of this program.
    if (f % 600 == 599) (void)TakeLogLines();
  }
  r.driveCpu = CpuSeconds() - c0;
  if (g_traceAllocs) bench::AllocTrace::Stop();
  r.driveWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  r.endStatus = autopilot::Status();
  if (GameObject* truck = GameObject::FindWithTag("Player")) r.endPos = truck->transform()->position();
  std::printf("autopilot after 60 s: %s\n", r.endStatus.c_str());
  autopilot::SetEnabled(false);
  (void)TakeLogLines();
  r.ok = true;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  // The data folder: --data, else $TRUCK_DATA, else the checkout's data/ this program was built from.
  const char* env = std::getenv("TRUCK_DATA");
  std::string dataDir = env && *env ? env : BENCH_DATA_DIR;
  CLI::App app("The whole game headless: a stage of level 1 tapped in the menu and driven by the autopilot.",
               "bench_level");
  app.add_option("--runs", runs, "runs from a fresh load; the best time of each kind is quoted")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  app.add_option("--data", dataDir, "data folder (default: $TRUCK_DATA, else the checkout's data/)")
      ->check(cli::NotEmpty())
      ->check(CLI::ExistingDirectory);
  app.add_flag("--trace-allocs", g_traceAllocs, "list the call stacks of the drive's allocations");
  if (auto rc = cli::Parse(app, argc, argv)) return *rc;
  SetLogEcho(false);
  std::vector<RunResult> res;
  double peakMb = 0;
  for (int i = 0; i < runs; ++i) {
    RunResult r = RunOnce(dataDir);
    if (!r.ok) return 1;
    if (i == 0) peakMb = PeakRssMb();
    if (i == 0 && g_traceAllocs) bench::AllocTrace::Print(kDriveFrames, "frame");
    std::printf("run %d: menu to level %.1f ms, 60 s driven in %.3f s wall (%.3f s cpu), %lld allocations in all\n",
                i + 1, r.menuToLevelMs, r.driveWall, r.driveCpu, r.driveAllocs);
    res.push_back(r);
  }
  // Same work in every run: the truck ends where the first run's did.
  const RunResult& a = res.front();
  for (size_t i = 1; i < res.size(); ++i)
    if (Vec3::Distance(res[i].endPos, a.endPos) > 0.01f) {
      std::fprintf(stderr, "level_bench: run %zu ended %.2f m from run 1 (state left over between runs); no figures\n",
                   i + 1, Vec3::Distance(res[i].endPos, a.endPos));
      return 1;
    }
  auto median = [&](double RunResult::*field) {
    std::vector<double> v;
    for (const RunResult& r : res) v.push_back(r.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double midWall = median(&RunResult::driveWall), midCpu = median(&RunResult::driveCpu),
               midLoad = median(&RunResult::menuToLevelMs);
  std::printf("steady window: %d frames counted, %lld allocations, %d frames with any (most %lld); "
              "%d sound-source frames left out with %lld allocations\n",
              a.windowFrames, a.windowAllocs, a.allocFrames, a.maxFrameAllocs, a.soundFrames, a.soundAllocs);
  std::printf("wall-time factor (median of %d): %.1f\n", runs, 60.0 / midWall);
  std::printf("FIGURE level_sim_realtime_factor %.1f\n", 60.0 / midCpu);
  std::printf("FIGURE level_allocs_per_frame %.3f\n", double(a.driveAllocs) / kDriveFrames);
  std::printf("FIGURE steady_frame_allocs %.3f\n", a.windowFrames ? double(a.windowAllocs) / a.windowFrames : 0.0);
  std::printf("FIGURE menu_to_level_ms %.1f\n", midLoad);
  std::printf("FIGURE level_peak_rss_mb %.1f\n", peakMb);
  return 0;
}
