// Soak: the headless game driven round and round every stage of every level for a given amount of
// game time, the way a player with a lot of patience would: stage chosen in the menu, a stretch
// driven by the autopilot, a restart from the pause menu, a stretch long enough for a checkpoint,
// a reload of that checkpoint, a trip to the main menu and back through "Resume", then the drive
// to the finish and on to the next stage.
//
// Checked all along (every 10 frames): no rigid body has a NaN or infinite pose or velocity, no
// dynamic body with a solid collider lies more than kBelowTolerance under the terrain it is over,
// and no runner command fails. Checked per loop (one loop = every stage once): the process's peak
// resident memory of each later loop stays within 5 % of the first loop's, and the late loops (the
// last third) are compared with the early ones (the first third): their peaks within 5 %, and the
// live heap after malloc_trim at a loop's end within 10 % plus 1 MB, so slow growth fails too.
// Every stage visited with a checkpoint stretch must reach its checkpoint reload: a stage that ends
// first, or commits nothing, is restarted and driven again with the saver's 30 s wait skipped, and
// fails the soak if it still does not get there.
//
// The stage list comes from the data: the level scenes are the build indices 2, 3, ... up to the
// first gap (level L is index L + 1), and each level's stages are its stage controller's list. A
// level added to build.json joins the soak without a change here.
//
//   soak [--game-seconds S] [--data DIR] [--verbose]
// S = 3600 is the long soak (CTest label soak), S = 180 the short one in the default run. Below
// 1200 game seconds the drives are shortened to fit at least two loops: the checkpoint stretch is
// driven on one stage a loop in turn, with the checkpoint saver's 30 s wait skipped by setting its
// timer (its 15 s hold and the commit stay real), and the finish is reached with the developer key
// N instead of the autopilot.
//
// Exit status 0 when every check held, 1 when one failed, 2 for a set-up error.
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/sim/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"
#include "engine/prefs/PrefStore.h"
#include "engine/res/SceneFile.h"
#include "game/autopilot/Autopilot.h"
#include "game/flow/GameEngine.h"
#include "game/flow/LevelButton.h"

namespace {

constexpr float kDt = 1.f / 60.f;
constexpr int kCheckEvery = 10;          // frames between body checks
constexpr float kBelowTolerance = 1.5f;  // m: a body's origin may sit in a rut or a mud hole
constexpr double kMemoryTolerance = 0.05;
constexpr double kHeapTolerance = 0.10;
constexpr double kHeapSlackKb = 1024;
constexpr int kMinLoops = 2;
constexpr double kShortBelow = 1200;     // game seconds: below this the drives are shortened
constexpr float kFinishTimeout = 200.f;  // s of autopilot driving before the finish is keyed in

struct StageRef {
  int buildIndex = 0, level = 0, stage = 0;
};

long ReadStatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string want = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(want, 0) == 0) return std::strtol(line.c_str() + want.size(), nullptr, 10);
  return -1;
}

// Resets the kernel's peak-RSS mark (VmHWM) so each loop's peak is its own. False when the kernel
// refuses; the loop peaks are then the highest RSS seen at the checks.
bool ResetPeakRss() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
  f.flush();
  return static_cast<bool>(f);
}

class Soak {
 public:
  Soak(std::string data, bool verbose) : data_(std::move(data)), verbose_(verbose), runner_(out_, err_) {}

  int Run(double gameSeconds) {
    sim::Options o;
    o.dataDir = data_;
    if (!runner_.Setup(o)) {
      std::cerr << "soak: set-up failed: " << err_.str();
      return 2;
    }
    short_ = gameSeconds < kShortBelow;
    if (!FindStages()) return 2;

    // From a fresh store: the boot scene hands over to the menu (a first run).
    if (!Cmd("load 0") || !WaitScene(1, 10.f)) return Finish(gameSeconds);
    // Per visit of a stage in the shortened soak: three drives plus about 4 s of scene changes (the
    // checkpoint stretch comes on top, on one stage a loop).
    drive_ = short_ ? std::max(0.5, (gameSeconds / kMinLoops / stages_.size() - 4.0) / 3.0) : 0;
    const bool hwm = ResetPeakRss();
    for (int loop = 0; ok_ && (loop < kMinLoops || gameTime_ < gameSeconds); ++loop) {
      loopPeakKb_ = 0;
      if (hwm) ResetPeakRss();
      for (size_t i = 0; ok_ && i < stages_.size(); ++i)
        Visit(stages_[i], i + 1 < stages_.size() ? &stages_[i + 1] : nullptr,
              !short_ || i == static_cast<size_t>(loop) % stages_.size());
      const long peak = hwm ? ReadStatusKb("VmHWM") : loopPeakKb_;
      peaks_.push_back(peak);
      // What the program still holds, with the allocator's free pages handed back.
      malloc_trim(0);
      const struct mallinfo2 mi = mallinfo2();  // every arena, and the blocks of their own mapping
      const long heap = static_cast<long>((mi.uordblks + mi.hblkhd) / 1024);
      heaps_.push_back(heap);
      std::printf("soak: loop %d: %.0f s of game time so far, peak RSS %.1f MB, RSS now %.1f MB, live heap %.1f MB, "
                  "%d checkpoint reloads\n",
                  loop + 1, gameTime_, peak / 1024.0, ReadStatusKb("VmRSS") / 1024.0, heap / 1024.0, loopReloads_);
      loopReloads_ = 0;
      std::fflush(stdout);
    }
    return Finish(gameSeconds);
  }

 private:
  // ---- set-up ----
  bool FindStages() {
    // Level L has build index L + 1; the levels run from index 2 up to the first gap.
    for (int idx = 2; eng::res::FindBuildEntry(idx); ++idx) {
      if (!Cmd("load " + std::to_string(idx))) return false;
      eng::GameObject* canvas = eng::GameObject::Find("Canvas");
      GameEngine* ge = canvas ? canvas->GetComponent<GameEngine>() : nullptr;
      if (!ge || ge->Stages.empty()) {
        std::cerr << "soak: build index " << idx << " has no stage controller with stages on \"Canvas\"\n";
        return false;
      }
      const int n = static_cast<int>(ge->Stages.size());
      if (ge->MaxStage != n)
        std::printf("soak: level %d lists %d stages but MaxStage is %d; driving the %d listed\n", idx - 1, n,
                    ge->MaxStage, n);
      for (int s = 0; s < n; ++s) stages_.push_back({idx, idx - 1, s});
    }
    if (stages_.empty()) {
      std::cerr << "soak: build.json lists no level scene (index 2 and up)\n";
      return false;
    }
    std::printf("soak: %zu stages in %d levels\n", stages_.size(), stages_.back().level);
    return true;
  }

  // ---- commands and time ----
  bool Cmd(const std::string& text) {
    const int rc = runner_.RunText(text + "\n");
    Drain();
    if (rc == sim::kScriptError) Fault("runner: \"" + text + "\" failed: " + lastErr_);
    return rc != sim::kScriptError;
  }
  void Drain() {
    lastErr_ = err_.str();
    if (verbose_ && !lastErr_.empty()) std::cerr << lastErr_;
    out_.str("");
    err_.str("");
    eng::TakeLogLines();
  }
  void Fault(const std::string& what) {
    if (faults_++ < 20) std::printf("soak: FAULT at %.1f s of game time: %s\n", gameTime_, what.c_str());
    ok_ = false;
  }

  // n frames with a body check every kCheckEvery.
  void Frames(int n) {
    while (n > 0 && ok_) {
      const int step = std::min(n, kCheckEvery);
      eng::Engine& e = eng::Engine::Get();
      for (int i = 0; i < step; ++i) e.Frame(kDt);
      eng::TakeLogLines();
      gameTime_ += step * kDt;
      n -= step;
      CheckBodies();
    }
  }
  void Seconds(double s) { Frames(static_cast<int>(std::ceil(s / kDt))); }
  int Scene() const { return eng::Engine::Get().activeScene().buildIndex(); }

  // Runs frames until the scene with this build index is active (it may already be).
  bool WaitScene(int index, float maxSeconds) {
    for (float t = 0; ok_ && t < maxSeconds; t += 5 * kDt) {
      if (Scene() == index) return Settle();
      Frames(5);
    }
    if (ok_) Fault("scene " + std::to_string(index) + " did not come within " + std::to_string(int(maxSeconds)) +
                   " s (scene is " + std::to_string(Scene()) + ")" + (lastErr_.empty() ? "" : ": " + lastErr_));
    return false;
  }
  // A scene change through "Loading" back to the same level: done once the level's "Canvas" of
  // before the tap is gone and the level runs again.
  bool WaitReload(const eng::Ref<eng::GameObject>& oldCanvas, int index) {
    for (float t = 0; ok_ && t < 15.f; t += 5 * kDt) {
      if (!oldCanvas && Scene() == index) return Settle();
      Frames(5);
    }
    if (ok_) Fault("build index " + std::to_string(index) + " did not come back within 15 s (scene is " +
                   std::to_string(Scene()) + ")" + (lastErr_.empty() ? "" : ": " + lastErr_));
    return false;
  }
  // A scene that has just come takes its pointer input after its first frames (layout).
  bool Settle() {
    Frames(3);
    return ok_;
  }
  eng::Ref<eng::GameObject> Canvas() { return eng::Ref<eng::GameObject>(eng::GameObject::Find("Canvas")); }
  bool Active(const std::string& path) {
    eng::GameObject* g = eng::GameObject::Find(path);
    return g && g->activeInHierarchy();
  }
  bool Tap(const std::string& path) {
    if (!Cmd("tap " + path)) return false;
    Frames(2);
    return true;
  }

  // ---- checks ----
  static bool Solid(eng::Rigidbody* rb) {
    for (eng::Collider* c : rb->gameObject()->GetComponentsInChildren<eng::Collider>())
      if (!c->isTrigger) return true;
    return false;
  }
  void CheckBodies() {
    const auto& terrains = eng::Terrain::activeTerrains();
    for (eng::Rigidbody* rb : eng::FindObjectsOfType<eng::Rigidbody>()) {
      const eng::Vec3 p = rb->position(), v = rb->velocity(), w = rb->angularVelocity();
      const eng::Quat q = rb->rotation();
      const float all[] = {p.x, p.y, p.z, v.x, v.y, v.z, w.x, w.y, w.z, q.x, q.y, q.z, q.w};
      const std::string name = rb->gameObject()->name;
      if (!std::all_of(std::begin(all), std::end(all), [](float f) { return std::isfinite(f); })) {
        Fault("body \"" + name + "\" is not finite in scene " + std::to_string(Scene()));
        continue;
      }
      // Kinematic bodies go where code puts them; a body without a solid collider (a mud lump
      // dropping off the tyre, gone 3 s later) falls through the ground on purpose.
      if (rb->isKinematic || !Solid(rb)) continue;
      for (eng::Terrain* t : terrains) {
        const eng::Vec3 o = t->transform()->position();
        if (p.x < o.x || p.z < o.z || p.x > o.x + t->size.x || p.z > o.z + t->size.z) continue;
        const float ground = o.y + t->SampleHeight(p);
        if (p.y < ground - kBelowTolerance) {
          char buf[200];
          std::snprintf(buf, sizeof buf, "body \"%s\" at (%.1f, %.1f, %.1f) is %.1f m below the terrain in scene %d",
                        name.c_str(), p.x, p.y, p.z, ground - p.y, Scene());
          Fault(buf);
        }
        break;
      }
    }
    loopPeakKb_ = std::max(loopPeakKb_, ReadStatusKb("VmRSS"));
  }

  // ---- one stage ----
  // The windows that cover the menu now and then (the rating package's star window from the fifth
  // opening on, the game's own rating prompt, the cross-promotion every other start): closed the
  // way a player closes them.
  void DismissMenuPopups() {
    static const std::pair<const char*, const char*> kPopups[] = {
        {"RatingWindow/Stars", "RatingWindow/Stars/Card/Later"},
        {"Canvas/RatePrompt/RatePanel", "Canvas/RatePrompt/RatePanel/Card/Later"},
        {"Canvas/CrossPromo/InAdPanel", "Canvas/CrossPromo/InAdPanel/Card/Close"}};
    for (const auto& [panel, close] : kPopups)
      if (Active(panel)) {
        Tap(close);
        ++popups_;
      }
  }

  // Menu: stage selection, flipping pages until the stage's button shows, then the button.
  bool OpenFromMenu(const StageRef& st) {
    DismissMenuPopups();
    if (!Tap("Canvas/NewGame")) return false;
    eng::GameObject* button = nullptr;
    // A stage button is named by its stage and its parent by the level (the buttons of pages not
    // shown yet have not read their names).
    for (LevelButton* b : eng::FindObjectsOfType<LevelButton>(true))
      if (b->gameObject()->name == std::to_string(st.stage) && b->transform()->parent() &&
          b->transform()->parent()->gameObject()->name == std::to_string(st.level))
        button = b->gameObject();
    if (!button) {
      Fault("the menu has no button for level " + std::to_string(st.level) + " stage " + std::to_string(st.stage));
      return false;
    }
    for (int flips = 0; !button->activeInHierarchy() && flips < 20; ++flips)
      if (!Tap("Canvas/StageMain/StagePages/Next")) return false;
    std::string path = button->name;
    for (eng::Transform* t = button->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name + "/" + path;
    if (!Tap(path)) return false;
    return WaitScene(st.buildIndex, 15.f);
  }

  // Drives with the autopilot until the time is up or the stage has ended (finished or failed).
  // With untilCommit, also until a checkpoint has been committed.
  void Drive(double seconds, bool untilCommit = false) {
    Cmd("autopilot on");
    for (double t = 0; ok_ && t < seconds && !Ended() && !(untilCommit && eng::PlayerPrefs::HasKey("PPX")); t += 0.25)
      Seconds(std::min(0.25, seconds - t));
    Cmd("autopilot off");
  }
  bool Ended() { return Active("Canvas/Passed") || Active("Canvas/Failed"); }
  // The pause menu, or the end-of-stage menu that is already open.
  bool OpenPauseMenu() {
    if (!Active("Canvas/Menu") && !Tap("Canvas/Pause")) return false;
    if (!Active("Canvas/Menu")) Fault("the pause menu did not open" + (lastErr_.empty() ? "" : ": " + lastErr_));
    return ok_;
  }

  // `checkpoint`: with the stretch for a checkpoint commit and its reload (every visit in the long
  // soak, one stage a loop in turn in the shortened one: the commit's 15 s hold is most of it).
  void Visit(const StageRef& st, const StageRef* next, bool checkpoint) {
    if (Scene() == 1 && !OpenFromMenu(st)) return;
    if (Scene() != st.buildIndex) return Fault("not in level scene " + std::to_string(st.buildIndex));
    eng::GameObject* canvas = eng::GameObject::Find("Canvas");
    GameEngine* ge = canvas ? canvas->GetComponent<GameEngine>() : nullptr;
    if (!ge || ge->Stage != st.stage)
      return Fault("level " + std::to_string(st.level) + " started without stage " + std::to_string(st.stage));

    // A stretch, then a restart from the pause menu.
    Drive(short_ ? drive_ : 10.0);
    if (!OpenPauseMenu()) return;
    auto before = Canvas();
    if (!Tap("Canvas/Menu/Restart") || !WaitReload(before, st.buildIndex)) return;
    ++restarts_;

    // Long enough for a checkpoint commit (30 s wait, 15 s hold, 5 m away), then its reload. A
    // stage that ends first (the autopilot is quick on some) is restarted instead.
    if (checkpoint) {
      // The first try as a player would (the long soak waits the saver's 30 s); a stage the
      // autopilot ends first, or where nothing was committed, is restarted and tried once more
      // with the wait skipped. A stage that never gets its reload fails the soak.
      bool reloaded = false;
      for (int attempt = 0; attempt < 2 && !reloaded; ++attempt) {
        if (attempt > 0 || short_) Cmd("set @GameSaver:GameSaver.timer 30");
        Drive(short_ || attempt > 0 ? 15.5 : 65.0, true);  // 65: a stuck truck gets a second 15 s hold
        const bool committed = eng::PlayerPrefs::HasKey("PPX");
        if (!OpenPauseMenu()) return;
        before = Canvas();
        if (committed && Active("Canvas/Menu/Reload")) {
          if (!Tap("Canvas/Menu/Reload") || !WaitReload(before, st.buildIndex)) return;
          if (eng::PlayerPrefs::HasKey("CheckPoint")) return Fault("the checkpoint request outlived its restore");
          ++reloads_;
          ++loopReloads_;
          reloaded = true;
        } else {
          if (attempt > 0)
            return Fault("level " + std::to_string(st.level) + " stage " + std::to_string(st.stage) +
                         " never reached a checkpoint reload (" +
                         (Ended() ? "it ended first" : "no checkpoint was committed") + ")");
          ++retries_;
          std::printf("soak: level %d stage %d: %s; restarting it for another try\n", st.level, st.stage,
                      Ended() ? "ended before the checkpoint reload" : "no checkpoint was committed");
          if (!Tap("Canvas/Menu/Restart") || !WaitReload(before, st.buildIndex)) return;
        }
      }
    }
    Drive(short_ ? drive_ : 10.0);

    // To the main menu and back to the same stage with "Resume".
    if (!OpenPauseMenu() || !Tap("Canvas/Menu/MainMenu") || !WaitScene(1, 15.f)) return;
    DismissMenuPopups();
    if (!Tap("Canvas/Resume") || !WaitScene(st.buildIndex, 15.f)) return;
    ++menuTrips_;

    // To the finish: the autopilot (long soak, with a time limit) or the developer key.
    Cmd("autopilot on");
    for (double t = 0; ok_ && !short_ && t < kFinishTimeout && !Active("Canvas/Passed"); t += 1.0) {
      if (Active("Canvas/Failed")) break;
      Seconds(1.0);
    }
    Cmd("autopilot off");
    if (Active("Canvas/Passed")) {
      ++finished_;
    } else {
      if (!short_) {
        ++keyed_;
        std::printf("soak: level %d stage %d not finished by the autopilot (%s); finishing with N\n", st.level,
                    st.stage, Active("Canvas/Failed") ? "failed" : "time limit");
      }
      if (Active("Canvas/Failed")) {
        // A failed stage cannot be finished: restart it and key the finish at once.
        before = Canvas();
        if (!Tap("Canvas/Menu/Restart") || !WaitReload(before, st.buildIndex)) return;
      }
      Cmd("key down N");
      Frames(1);
      Cmd("key up N");
      Frames(1);
    }
    Seconds(1.0);  // the next-stage control shows 0.5 s after the finish panel
    if (!Active("Canvas/Passed")) return Fault("no finish panel for level " + std::to_string(st.level) + " stage " +
                                               std::to_string(st.stage));
    Tap("Canvas/Passed/Collect");
    Seconds(1.0);  // the reward tally
    Cmd("log");    // the runner keeps the lines of its own commands until asked
    if (next && next->buildIndex == st.buildIndex) {
      before = Canvas();
      if (!Tap("Canvas/Passed/NextLevel") || !WaitReload(before, st.buildIndex)) return;
    } else {
      if (!Tap("Canvas/Menu/MainMenu") || !WaitScene(1, 15.f)) return;
    }
  }

  int Finish(double gameSeconds) {
    const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::printf("soak: %zu loops over %zu stages, %.0f s of game time (asked %.0f) in %.1f s of wall time\n",
                peaks_.size(), stages_.size(), gameTime_, gameSeconds, wall);
    std::printf("soak: %d restarts, %d checkpoint reloads (%d needed a second try), %d menu round trips, %d finishes "
                "by the autopilot, %d keyed, %d menu pop-ups closed\n",
                restarts_, reloads_, retries_, menuTrips_, finished_, keyed_, popups_);
    if (ok_ && peaks_.size() >= 2) {
      std::string line = "soak: peak RSS per loop (MB):", heapLine = "soak: live heap per loop (MB):";
      char buf[32];
      for (long p : peaks_) {
        std::snprintf(buf, sizeof buf, " %.1f", p / 1024.0);
        line += buf;
      }
      for (long h : heaps_) {
        std::snprintf(buf, sizeof buf, " %.1f", h / 1024.0);
        heapLine += buf;
      }
      std::printf("%s\n%s\n", line.c_str(), heapLine.c_str());
      CompareLateWithEarly();
      for (size_t i = 1; i < peaks_.size(); ++i)
        if (peaks_[i] > peaks_[0] * (1.0 + kMemoryTolerance)) {
          char buf[160];
          std::snprintf(buf, sizeof buf, "loop %zu peaked at %.1f MB, more than 5 %% over the first loop's %.1f MB",
                        i + 1, peaks_[i] / 1024.0, peaks_[0] / 1024.0);
          Fault(buf);
        }
    } else if (ok_) {
      Fault("fewer than two loops: no memory comparison");
    }
    std::printf("soak: %s\n", ok_ ? "PASSED" : "FAILED");
    return ok_ ? 0 : 1;
  }

  // The last third of the loops against the first third (one loop each with two or three).
  void CompareLateWithEarly() {
    const size_t n = peaks_.size(), k = std::max<size_t>(1, n / 3);
    auto mean = [](const std::vector<long>& v, size_t from, size_t to) {
      double s = 0;
      for (size_t i = from; i < to; ++i) s += static_cast<double>(v[i]);
      return s / static_cast<double>(to - from);
    };
    const double earlyPeak = *std::max_element(peaks_.begin(), peaks_.begin() + static_cast<long>(k));
    const double latePeak = *std::max_element(peaks_.end() - static_cast<long>(k), peaks_.end());
    const double earlyHeap = mean(heaps_, 0, k), lateHeap = mean(heaps_, n - k, n);
    char buf[240];
    std::snprintf(buf, sizeof buf,
                  "late loops against early ones: peak %.1f MB vs %.1f MB, live heap %.1f MB vs %.1f MB", latePeak / 1024,
                  earlyPeak / 1024, lateHeap / 1024, earlyHeap / 1024);
    std::printf("soak: %s\n", buf);
    if (latePeak > earlyPeak * (1.0 + kMemoryTolerance)) Fault(std::string(buf) + ": the peak grew more than 5 %");
    if (lateHeap > earlyHeap * (1.0 + kHeapTolerance) + kHeapSlackKb)
      Fault(std::string(buf) + ": the live heap grew more than 10 % plus 1 MB");
  }

  std::string data_;
  bool verbose_;
  std::ostringstream out_, err_;
  sim::ScriptRunner runner_;
  std::string lastErr_;
  std::vector<StageRef> stages_;
  std::vector<long> peaks_, heaps_;
  long loopPeakKb_ = 0;
  bool short_ = false, ok_ = true;
  double drive_ = 0, gameTime_ = 0;
  int popups_ = 0, faults_ = 0, restarts_ = 0, reloads_ = 0, menuTrips_ = 0, finished_ = 0, keyed_ = 0;
  int loopReloads_ = 0, retries_ = 0;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 180;
  std::string data;
  bool verbose = false;
  CLI::App app("Soak: the headless game driven round every stage of every level with body and memory checks.",
               "soak");
  app.add_option("--game-seconds", seconds, "game time to play; below 1200 the drives are shortened")
      ->check(CLI::Range(1.0, 1e7));
  app.add_option("--data", data, "data folder (default: the engine's)")->check(cli::NotEmpty())->check(CLI::ExistingDirectory);
  app.add_flag("--verbose", verbose, "print every runner command and its output");
  if (auto rc = cli::Parse(app, argc, argv)) return *rc;
  eng::SetLogEcho(false);
  Soak soak(data, verbose);
  return soak.Run(seconds);
}
