// truckgame: the desktop game. Opens the window, installs every engine system, loads build index
// 0 and runs the frame loop at 60 Hz until the player quits.
//   --data DIR           data folder (default: next to the executable, see Resources)
//   --prefs FILE         preference store (default: the user data folder's prefs.db)
//   --seed N             seed of the one random generator, so a run can be repeated
//   --width W --height H window size in pixels (default 1280 x 720)
//   --screenshot FILE --frames N   render N frames, write the last one as a PNG, exit 0
//   --headless           the same loop with no window and no sound (runs --frames N, or forever)
//   --level L --stage S  start straight in stage S of level L: writes "LoadLevel" and "Stage" as the
//                        menu's stage buttons do and loads "Loading" (which loads the level)
//   --controls touch     drive with the on-screen controls (the mouse is a finger) instead of the
//                        keyboard and gamepad; "--controls keys" is the default
//   --autopilot          the test driver takes the wheel in every stage (see game/autopilot)
//   --lang NAME          the device language the game is told, as an English name ("German",
//                        "Russian"; one the game does not know plays in English); it wins over
//                        the desktop's language and TRUCK_LANGUAGE
#include <SDL2/SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <memory>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/res/Resources.h"
#include "engine/anim/Animator.h"
#include "engine/ui/UISystem.h"
#include "game/autopilot/Autopilot.h"
#include "game/vehicle/TRK_Settings.h"

namespace {

struct Options {
  std::string data, prefs, screenshot;
  uint64_t seed = 0;
  bool haveSeed = false;
  int frames = -1;  // -1: until quit
  int width = 1280, height = 720;
  bool headless = false;
  int level = 0, stage = -1;  // level 0: start at the boot scene
  bool touch = false;
  bool autopilot = false;
  std::string language;  // "": the platform's
};

void Usage() {
  std::fprintf(stderr,
               "usage: truckgame [--data DIR] [--prefs FILE] [--seed N] [--width W] [--height H]\n"
               "                 [--screenshot FILE --frames N] [--headless [--frames N]]\n"
               "                 [--level L --stage S] [--controls keys|touch] [--autopilot] [--lang NAME]\n");
}

bool ParseInt(const char* s, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  if (errno || !end || *end || end == s || v < lo || v > hi) return false;
  out = v;
  return true;
}

// 0 = ok, otherwise the exit status.
int Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "truckgame: %s needs %s\n", a.c_str(), what);
        return nullptr;
      }
      return argv[++i];
    };
    long long n = 0;
    if (a == "--data") {
      const char* v = value("a folder");
      if (!v) return 2;
      o.data = v;
    } else if (a == "--prefs") {
      const char* v = value("a file");
      if (!v) return 2;
      o.prefs = v;
    } else if (a == "--screenshot") {
      const char* v = value("a file");
      if (!v) return 2;
      o.screenshot = v;
    } else if (a == "--seed" || a == "--frames" || a == "--width" || a == "--height") {
      const char* v = value("a whole number");
      if (!v) return 2;
      long long lo = a == "--seed" ? 0 : 1, hi = a == "--seed" ? (1ll << 62) : (a == "--frames" ? 100000000 : 16384);
      if (!ParseInt(v, lo, hi, n)) {
        std::fprintf(stderr, "truckgame: %s: \"%s\" is not a whole number in %lld..%lld\n", a.c_str(), v, lo, hi);
        return 2;
      }
      if (a == "--seed") { o.seed = static_cast<uint64_t>(n); o.haveSeed = true; }
      else if (a == "--frames") o.frames = static_cast<int>(n);
      else if (a == "--width") o.width = static_cast<int>(n);
      else o.height = static_cast<int>(n);
    } else if (a == "--level" || a == "--stage") {
      const char* v = value("a whole number");
      if (!v) return 2;
      long long lo = a == "--level" ? 1 : 0;
      if (!ParseInt(v, lo, 1000, n)) {
        std::fprintf(stderr, "truckgame: %s: \"%s\" is not a whole number in %lld..1000\n", a.c_str(), v, lo);
        return 2;
      }
      if (a == "--level") o.level = static_cast<int>(n);
      else o.stage = static_cast<int>(n);
    } else if (a == "--controls") {
      const char* v = value("keys or touch");
      if (!v) return 2;
      if (std::strcmp(v, "touch") == 0) o.touch = true;
      else if (std::strcmp(v, "keys") == 0) o.touch = false;
      else {
        std::fprintf(stderr, "truckgame: --controls takes keys or touch, not \"%s\"\n", v);
        return 2;
      }
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--lang") {
      const char* v = value("a language name");
      if (!v) return 2;
      if (!*v) {
        std::fprintf(stderr, "truckgame: --lang needs a language name, e.g. German\n");
        return 2;
      }
      o.language = v;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      Usage();
      return -1;
    } else {
      std::fprintf(stderr, "truckgame: unknown option %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
  if (!o.screenshot.empty() && o.frames < 0) {
    std::fprintf(stderr, "truckgame: --screenshot needs --frames N\n");
    return 2;
  }
  if ((o.level > 0) != (o.stage >= 0)) {
    std::fprintf(stderr, "truckgame: --level and --stage go together\n");
    return 2;
  }
  if (!o.screenshot.empty() && o.headless) {
    std::fprintf(stderr, "truckgame: --screenshot needs a window; it cannot go with --headless\n");
    return 2;
  }
  return 0;
}

std::string DefaultPrefsPath() {
  char* dir = SDL_GetPrefPath("TruckStudio", "truckgame");
  if (!dir) {
    eng::Debug::LogWarning("prefs: no user data folder (", SDL_GetError(), "); using ./prefs.db");
    return "prefs.db";
  }
  std::string p = std::string(dir) + "prefs.db";
  SDL_free(dir);
  return p;
}

// Every engine system the game runs on. Whoever adds a system adds its Install() here.
void InstallSystems(bool withSound) {
  eng::InputSystem::Install();
  eng::PhysicsSystem::Install();
  eng::RenderSystem::Install();
  if (withSound) eng::AudioSystem::Install();
  eng::UISystem::Install();
  eng::AnimatorSystem::Install();
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (int rc = Parse(argc, argv, opt)) return rc < 0 ? 0 : rc;

  // The platform's language query reads this override first (engine/input/SystemInfo.cpp).
  if (!opt.language.empty()) setenv("TRUCK_LANGUAGE", opt.language.c_str(), 1);
  if (!opt.data.empty()) eng::Resources::SetDataDir(opt.data);
  eng::PlayerPrefs::Open(opt.prefs.empty() ? DefaultPrefsPath() : opt.prefs);
  eng::Random::InitState(opt.haveSeed ? opt.seed : std::random_device{}());

  const bool windowed = !opt.headless;
  if (windowed) {
    // A screenshot run is a tool run: the window stays hidden.
    if (!eng::Window::Open(opt.width, opt.height, "Truck", opt.screenshot.empty())) {
      std::fprintf(stderr, "truckgame: cannot open a window (see the log above); try --headless\n");
      return 3;
    }
    eng::Window::AddEventHandler([](const SDL_Event& e) { eng::Input::HandleSdlEvent(e); });
  } else {
    eng::Screen::SetSize(opt.width, opt.height);
  }

  InstallSystems(windowed);
  eng::Engine& engine = eng::Engine::Get();
  if (opt.touch) {
    // The phone set-up: the on-screen pedals, wheel and buttons drive the truck, and the mouse
    // presses them as a finger would.
    TRK_Settings::Instance()->controllerType = ControllerType::Mobile;
  }
  if (opt.autopilot) autopilot::SetEnabled(true);
  if (opt.level > 0) {
    // As a stage button of the menu: the level's build index and the stage, then "Loading".
    eng::PlayerPrefs::SetInt("LoadLevel", opt.level + 1);
    eng::PlayerPrefs::SetInt("Stage", opt.stage);
    if (!engine.LoadScene("Loading")) {
      eng::Debug::LogError("truckgame: the scene \"Loading\" cannot be loaded (data folder ", eng::Resources::DataDir(), ")");
      eng::Window::Close();
      return 4;
    }
  } else if (!engine.LoadScene(0)) {
    eng::Debug::LogError("truckgame: build index 0 cannot be loaded (data folder ", eng::Resources::DataDir(), ")");
    eng::Window::Close();
    return 4;
  }

  using Clock = std::chrono::steady_clock;
  const bool fixedStep = !opt.screenshot.empty() || opt.headless;
  // The frame state lives in the closure: in the browser main returns before the first frame.
  struct FrameState {
    int frame = 0;
    Clock::time_point last = Clock::now();
    int exitCode = 0;
  };
  auto state = std::make_shared<FrameState>();
  eng::FrameLoop::Run([opt, windowed, fixedStep, state, &engine]() -> bool {
    FrameState& st = *state;
    if (opt.frames >= 0 && st.frame >= opt.frames) return false;
    if (windowed && !eng::Window::PumpEvents()) return false;
    const auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - st.last).count();
    st.last = now;
    // Tool runs step exactly 1/60 s per frame so they repeat; after a pause (minimised window)
    // the engine's own cap on a long frame keeps the game from jumping ahead.
    if (fixedStep || st.frame == 0) dt = 1.f / 60.f;
    engine.Frame(dt);
    ++st.frame;
    if (!windowed) return true;
    if (!opt.screenshot.empty() && st.frame == opt.frames) {
      st.exitCode = eng::Window::SaveScreenshotPNG(opt.screenshot) ? 0 : 5;
      return false;
    }
    eng::Window::Swap();
    return true;
  }, !fixedStep);
  // In the browser the frames have not run yet; the window stays with the page.
  if (eng::FrameLoop::returnsEarly()) return 0;
  eng::Window::Close();
  return state->exitCode;
}
