// truckgame: the desktop game. Opens the window, installs every engine system, loads build index
// 0 and runs the frame loop at 60 Hz until the player quits. `truckgame --help` lists the options.
// `--level L --stage S` starts straight in a stage: it writes "LoadLevel" and "Stage" as the menu's
// stage buttons do and loads "Loading" (which loads the level).
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <memory>
#include <vector>

#include "app/cli/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/res/Resources.h"
#include "engine/systems/Systems.h"
#include "game/autopilot/Autopilot.h"
#include "game/common/ControlBindings.h"
#include "game/common/StoreKeys.h"
#include "game/flow/StoreNotice.h"
#include "game/flow/LevelTable.h"
#include "game/common/TRK_Settings.h"

namespace {

// Frames a screenshot run draws before its shot: enough for particles, skid marks and the
// lit-up sky to look as they do in play.
constexpr int kShotDrawnFrames = 30;

struct Options {
  std::string data, prefs, screenshot;
  std::optional<uint64_t> seed;
  int frames = -1;  // -1: until quit
  int width = 1280, height = 720;
  bool headless = false;
  int level = 0, stage = -1;  // level 0: start at the boot scene
  std::string controls = "keys";
  bool autopilot = false;
  bool dev = false;
  std::string language;  // "": the platform's
  std::vector<int> safeArea;  // left, top, right, bottom margins in pixels
  std::vector<std::string> keys;  // "NAME@FRAME": a key tapped at that frame (screenshot runs)
  int quality = -1;       // -1: what the store (or the first run) says
};

// Nothing when the game goes on; otherwise the exit status.
std::optional<int> Parse(int argc, char** argv, Options& o) {
  CLI::App app("The truck game: opens the window, loads build index 0 and runs at 60 Hz until the player quits.",
               "truckgame");
  app.add_option("--data", o.data, "data folder (default: next to the executable)")
      ->check(cli::NotEmpty())
      ->check(CLI::ExistingDirectory);
  app.add_option("--prefs", o.prefs, "preference store (default: the user data folder's prefs.db)")
      ->check(cli::NotEmpty());
  app.add_option("--seed", o.seed, "seed of the one random generator, so a run can be repeated")
      ->check(CLI::Range(uint64_t{0}, uint64_t{1} << 62));
  app.add_option("--width", o.width, "window width in pixels")->check(CLI::Range(1, 16384))->capture_default_str();
  app.add_option("--height", o.height, "window height in pixels")->check(CLI::Range(1, 16384))->capture_default_str();
  auto* shot = app.add_option("--screenshot", o.screenshot, "render --frames N frames, write the last as a PNG, exit")
                   ->check(cli::NotEmpty());
  auto* frames = app.add_option("--frames", o.frames, "frames to run before exiting (default: until quit)")
                     ->check(CLI::Range(1, 100000000));
  auto* headless = app.add_flag("--headless", o.headless, "the same loop with no window, sound to the silent device");
  auto* level = app.add_option("--level", o.level, "start straight in a level (with --stage), as the menu does")
                    ->check(CLI::Range(1, 1000));
  auto* stage = app.add_option("--stage", o.stage, "the stage of --level to start in, from 0")
                    ->check(CLI::Range(0, 1000));
  app.add_option("--controls", o.controls, "keys (keyboard and gamepad) or touch (on-screen controls, the mouse is a finger)")
      ->check(CLI::IsMember({"keys", "touch"}))
      ->capture_default_str();
  app.add_flag("--autopilot", o.autopilot, "the test driver takes the wheel in every stage");
  app.add_flag("--dev", o.dev, "developer keys: N finishes the stage, R forgets the checkpoint, X in the menu wipes the store");
  app.add_option("--safe-area", o.safeArea,
                 "a phone's unsafe margins in pixels, LEFT,TOP,RIGHT,BOTTOM (a notch, rounded corners); the "
                 "controls stay clear of them")
      ->delimiter(',')
      ->expected(4)
      ->check(CLI::Range(0, 4096));
  app.add_option("--keys", o.keys,
                 "keys tapped at given frames, NAME@FRAME,... (SDL key names: Down@100,Return@110), "
                 "to take a screenshot of a menu or panel")
      ->delimiter(',');
  app.add_option("--quality", o.quality,
                 "graphics quality, 0 (no shadows, diffuse light) to 3 (three shadow cascades); stored as the "
                 "Options menu stores it, so the menu and every level start at it")
      ->check(CLI::Range(0, eng::QualitySettings::count() - 1));
  app.add_option("--lang", o.language,
                 "the device language the game is told, as an English name (German, Russian); "
                 "wins over the desktop's language and TRUCK_LANGUAGE")
      ->check(cli::NotEmpty());
  shot->needs(frames)->excludes(headless);
  level->needs(stage);
  stage->needs(level);
  return cli::Parse(app, argc, argv);
}

// The level and stage asked for on the command line, checked against the data: a level the build
// table does not hold would leave the loading scene with nothing to load, and a stage the level
// does not list would start an empty level.
bool CheckLevelAndStage(const Options& o) {
  if (o.level <= 0) return true;
  const int levels = flow::LevelCount();
  if (o.level > levels) {
    std::fprintf(stderr, "truckgame: --level %d: the data folder %s holds levels 1..%d\n", o.level,
                 eng::Resources::DataDir().c_str(), levels);
    return false;
  }
  std::string why;
  const int stages = flow::StageCount(o.level, why);
  if (stages < 0) {
    std::fprintf(stderr, "truckgame: --level %d: %s\n", o.level, why.c_str());
    return false;
  }
  if (o.stage >= stages) {
    std::fprintf(stderr, "truckgame: --stage %d: level %d has stages 0..%d\n", o.stage, o.level, stages - 1);
    return false;
  }
  return true;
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

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (auto rc = Parse(argc, argv, opt)) return *rc;

  // The platform's language query reads this override first (engine/input/SystemInfo.cpp).
  if (!opt.language.empty()) setenv("TRUCK_LANGUAGE", opt.language.c_str(), 1);
  if (opt.safeArea.size() == 4)
    eng::Screen::SetSafeInsets({opt.safeArea[0], opt.safeArea[1], opt.safeArea[2], opt.safeArea[3]});
  if (!opt.data.empty()) eng::Resources::SetDataDir(opt.data);
  if (!CheckLevelAndStage(opt)) return cli::kBadCommandLine;
  const std::string prefsPath = opt.prefs.empty() ? DefaultPrefsPath() : opt.prefs;
  eng::PlayerPrefs::Open(prefsPath);
  if (eng::PlayerPrefs::Store().heldElsewhere()) {
    // Two games on one store would overwrite each other's checkpoints and stages.
    std::fprintf(stderr, "truckgame: the game is already running on %s; only one may play on it at a time\n",
                 prefsPath.c_str());
    return 2;
  }
  eng::Random::InitState(opt.seed ? *opt.seed : std::random_device{}());

  const bool windowed = !opt.headless;
  if (windowed) {
    // A screenshot run is a tool run: the window stays hidden.
    if (!eng::Window::Open(opt.width, opt.height, "Off-Road Truck", opt.screenshot.empty())) {
      std::fprintf(stderr, "truckgame: cannot open a window (see the log above); try --headless\n");
      return 3;
    }
    eng::Window::AddEventHandler([](const SDL_Event& e) { eng::Input::HandleSdlEvent(e); });
  } else {
    eng::Screen::SetSize(opt.width, opt.height);
  }

  eng::systems::InstallAll(windowed ? eng::systems::Output::Window : eng::systems::Output::Headless);
  eng::Engine& engine = eng::Engine::Get();
  if (opt.controls == "touch") {
    // The phone set-up: the on-screen pedals, wheel and buttons drive the truck, and the mouse
    // presses them as a finger would.
    TRK_Settings::Instance()->controllerType = ControllerType::Mobile;
  }
  if (opt.autopilot) autopilot::SetEnabled(true);
  controls::SetDeveloperKeys(opt.dev);
  if (opt.quality >= 0) {
    // As the Options menu's quality buttons: stored, so the menu's start-up reads it back, and applied.
    eng::PlayerPrefs::SetInt(game::keys::Qlty, opt.quality);
    eng::QualitySettings::SetQualityLevel(opt.quality);
  }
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

  struct KeyTap {
    eng::KeyCode key;
    int frame;
  };
  std::vector<KeyTap> taps;
  for (const std::string& k : opt.keys) {
    const size_t at = k.rfind('@');
    eng::KeyCode code = at == std::string::npos ? 0 : eng::Key::FromName(k.substr(0, at));
    int frame = -1;
    if (at != std::string::npos) frame = std::atoi(k.c_str() + at + 1);
    if (!code || frame < 0) {
      std::fprintf(stderr, "truckgame: --keys: \"%s\" is not NAME@FRAME with an SDL key name\n", k.c_str());
      eng::Window::Close();
      return 2;
    }
    taps.push_back({code, frame});
  }
  flow::ShowStoreNoticeIfNotSaving();  // a start in a level skips the boot scene that shows it

  using Clock = std::chrono::steady_clock;
  const bool fixedStep = !opt.screenshot.empty() || opt.headless;
  // The frame state lives in the closure: in the browser main returns before the first frame.
  struct FrameState {
    int frame = 0;
    Clock::time_point last = Clock::now();
    int exitCode = 0;
  };
  auto state = std::make_shared<FrameState>();
  eng::FrameLoop::Run([opt, windowed, fixedStep, state, taps, &engine]() -> bool {
    FrameState& st = *state;
    if (opt.frames >= 0 && st.frame >= opt.frames) return false;
    // A "yes" to the quit question ends the loop with or without a window.
    if (eng::Window::quitRequested()) return false;
    if (windowed && !eng::Window::PumpEvents()) return false;
    const auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - st.last).count();
    st.last = now;
    // Tool runs step exactly 1/60 s per frame so they repeat; after a pause (minimised window)
    // the engine's own cap on a long frame keeps the game from jumping ahead.
    if (fixedStep || st.frame == 0) dt = 1.f / 60.f;
    for (const KeyTap& t : taps) {
      if (t.frame == st.frame) eng::Input::InjectKey(t.key, true);
      if (t.frame + 1 == st.frame) eng::Input::InjectKey(t.key, false);
    }
    // A screenshot run draws its last frames only (the scene's drawing does not change the game):
    // a shot a minute into a level then takes seconds with a software rasteriser, not minutes.
    if (!opt.screenshot.empty()) eng::RenderSystem::Get()->drawScene = st.frame + kShotDrawnFrames >= opt.frames;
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
  eng::systems::ShutdownAll();
  eng::Window::Close();
  return state->exitCode;
}
