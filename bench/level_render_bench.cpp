// One frame of level 1 stage 1 as the renderer draws it: the autopilot drives from the start
// into the mud hole in the rain (1200 frames at 60 Hz, the moment scripts/screenshots shows as
// l1_mud_rain), then the very same scene state is drawn again and again at quality 3 and at
// quality 0. Prints
//   FIGURE level_draw_calls <n>       GL draws of the quality 3 frame, shadow passes included
//   FIGURE level_triangles <n>        triangles those draws submit
//   FIGURE shadow_pass_share <r>      of that frame's render time, the share of the shadow passes
//   FIGURE level_frame_vs_flat <r>    render time at quality 3 over render time at quality 0
// Render time is the wall time of RenderSystem::Render with a glFinish at its end, so under Xvfb
// with Mesa it includes the software rasteriser; the best of --repeats (default 7) draws is
// taken on each side, alternating sides, because the machine may be shared.
// Needs a display (xvfb-run -a -s "-screen 0 1280x720x24" build/bin/bench_level_render).
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/res/Resources.h"
#include "engine/systems/Systems.h"
#include "game/autopilot/Autopilot.h"
#include "game/common/StoreKeys.h"

using namespace eng;

namespace {

constexpr int kDriveFrames = 1200;

struct Draw {
  double seconds = 1e30, shadowSeconds = 0;
  int drawCalls = 0, shadowDrawCalls = 0;
  long long triangles = 0;
};

// One render of the current state at a quality level; keeps the fastest.
void RenderAt(int quality, Draw& best) {
  QualitySettings::SetQualityLevel(quality);
  RenderSystem* rs = RenderSystem::Get();
  rs->timePasses = true;
  glFinish();
  const auto t0 = std::chrono::steady_clock::now();
  rs->Render();
  glFinish();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  rs->timePasses = false;
  Window::Swap();
  if (s < best.seconds) {
    best.seconds = s;
    best.shadowSeconds = rs->stats().shadowSeconds;
  }
  best.drawCalls = rs->stats().drawCalls;
  best.shadowDrawCalls = rs->stats().shadowDrawCalls;
  best.triangles = rs->stats().triangles;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 7;
  const char* env = std::getenv("TRUCK_DATA");
  std::string dataDir = env && *env ? env : BENCH_DATA_DIR;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc) repeats = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) dataDir = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--repeats N] [--data DIR]\n", argv[0]);
      return 2;
    }
  }
  SetLogEcho(false);
  Resources::SetDataDir(dataDir);
  const std::string prefs = "/tmp/level_render_bench_" + std::to_string(::getpid()) + ".db";
  PlayerPrefs::Open(prefs);
  Random::InitState(7);
  if (!Window::Open(1280, 720, "level_render_bench", false)) {
    std::fprintf(stderr, "level_render_bench: no window (run it under xvfb-run)\n");
    return 3;
  }
  // The game's systems (the sound to the silent device: it is not what is measured).
  setenv("ALSOFT_DRIVERS", "null", 0);
  systems::InstallAll(systems::Output::Window);
  // As the stage buttons (and truckgame --level 1 --stage 1): level 1 is build index 2.
  PlayerPrefs::SetInt(game::keys::LoadLevel, 2);
  PlayerPrefs::SetInt(game::keys::Stage, 1);
  PlayerPrefs::SetInt(game::keys::Qlty, 3);
  QualitySettings::SetQualityLevel(3);
  Engine& engine = Engine::Get();
  if (!engine.LoadScene("Loading")) {
    std::fprintf(stderr, "level_render_bench: \"Loading\" does not load from %s\n", dataDir.c_str());
    return 4;
  }
  autopilot::SetEnabled(true);
  for (int f = 0; f < kDriveFrames; ++f) {
    // As a screenshot run: the drive is simulated and culled, and only its last frames drawn.
    RenderSystem::Get()->drawScene = f + 30 >= kDriveFrames;
    engine.Frame(1.f / 60);
    Window::Swap();
    if (f % 600 == 599) (void)TakeLogLines();
  }
  std::printf("after %d frames: scene %s, autopilot: %s\n", kDriveFrames, engine.activeScene().name().c_str(),
              autopilot::Status().c_str());
  autopilot::SetEnabled(false);

  Draw top, flat;
  RenderAt(3, top);  // warm both: programs, shadow map, textures at each level's filter
  RenderAt(0, flat);
  top = {};
  flat = {};
  for (int i = 0; i < repeats; ++i) {
    RenderAt(3, top);
    RenderAt(0, flat);
  }
  std::printf("quality 3: %.2f ms (shadows %.2f ms), %d draws (%d into the shadow map), %lld triangles\n",
              top.seconds * 1e3, top.shadowSeconds * 1e3, top.drawCalls, top.shadowDrawCalls, top.triangles);
  std::printf("quality 0: %.2f ms, %d draws, %lld triangles\n", flat.seconds * 1e3, flat.drawCalls, flat.triangles);
  std::printf("FIGURE level_draw_calls %d\n", top.drawCalls);
  std::printf("FIGURE level_triangles %lld\n", top.triangles);
  std::printf("FIGURE shadow_pass_share %.3f\n", top.shadowSeconds / top.seconds);
  std::printf("FIGURE level_frame_vs_flat %.2f\n", top.seconds / flat.seconds);
  Engine::Get().LoadScene(0);
  systems::ShutdownAll();
  Window::Close();
  std::remove(prefs.c_str());
  return 0;
}
