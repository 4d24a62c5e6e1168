// Kill tests: the headless game (truckgame-sim as its own process, on a store file) is killed with
// SIGKILL a hundred times while it plays, and after each kill the store must open as it is, the
// progress must not have gone backwards and the checkpoint must come whole from one commit.
//
// The kills come in ten chains of ten runs on one store each. Even chains start from an empty store
// (a first start of the menu), odd ones from level 1 finished, so that level 2's first stage, whose
// truck pulls a trailer, is in the checkpoints. Every run plays on from the stored progress: the
// menu (options changed, the highest open stage chosen), a checkpoint commit, a checkpoint reload,
// another commit, the finish (keyed with N, the developer shortcut), the reward, the next stage
// with a third commit, back to the menu. The checkpoint saver's 30 s wait is skipped by setting its
// timer; its 15 s hold and its commit are the real ones. Per chain the runs are killed:
//   run 0       at one of the menu's writes of the first start (odd chains: as runs 1-3);
//   runs 1-3    at a write inside a checkpoint commit;
//   runs 4-5    at any write of the store;
//   runs 6-9    at a random moment, from outside.
// Write kills go through a preloaded shim (kill_shim.cpp) that counts the writes to the store's
// files and raises SIGKILL just before or just after the chosen one: between the frames of one
// transaction. Which writes are the menu's comes from a calibration run on an empty store; which
// are a run's commits, from a run of the same script on a copy of the same store files, traced
// (the game repeats itself exactly).
//
// The runner's `watch` lines tell what the game had done before it died: a progress value printed
// was in the store, so the store must hold at least that much after the kill; each checkpoint
// candidate printed (the saver's pose fields when `stored` turns True) is what a commit may write,
// so the stored checkpoint, trailers included, must equal one of them, or the one from before the
// run, key for key.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/sim/ScriptRunner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/res/SceneFile.h"
#include "game/flow/GameEngine.h"
#include "game/flow/LevelButton.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kChains = 10, kRunsPerChain = 10;
const char* kCheckpointKeys[] = {"PPX", "PPY", "PPZ", "PRX", "PRY", "PRZ"};
const char* kFirstRunKeys[] = {"Vbr", "Vlm", "Steer", "Sens", "Qlty"};

// ---- the store as it is after a kill ----
struct Snapshot {
  std::map<std::string, double> values;  // every key; ints and floats alike
  std::optional<double> Get(const std::string& k) const {
    auto it = values.find(k);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

// Opens a copy of the store (so the game's own next start still finds the files as the kill left
// them) and reads every key. `log` gets the store's own log lines.
Snapshot ReadStore(const fs::path& store, const fs::path& scratch, std::string& log) {
  static std::mutex mu;  // the log capture is one for the process
  std::lock_guard<std::mutex> lock(mu);
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const fs::path copy = scratch / store.filename();
  for (const char* suffix : {"", "-wal"}) {
    const fs::path from = store.string() + suffix;
    if (fs::exists(from)) fs::copy_file(from, copy.string() + suffix);
  }
  eng::TakeLogLines();
  Snapshot s;
  {
    eng::PrefStore ps(copy.string());
    for (const std::string& k : ps.Keys()) {
      const int a = ps.GetInt(k, INT_MIN), b = ps.GetInt(k, INT_MAX);
      s.values[k] = a == b ? a : static_cast<double>(ps.GetFloat(k));
    }
  }
  for (auto& l : eng::TakeLogLines()) log += l + "\n";
  for (const auto& e : fs::directory_iterator(scratch))
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) log += "backup made: " + e.path().string() + "\n";
  return s;
}

// ---- one run of the game as a child process ----
struct Kill {
  enum Kind { kNone, kAtWrite, kAtTime } kind = kNone;
  long write = 0;
  bool after = false;
  double seconds = 0;
};

struct RunResult {
  std::vector<std::string> lines;  // its standard output
  std::string err;
  int status = 0;   // waitpid status
  double wall = 0;  // s
  bool killed() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }
};

// The script goes in through the game's standard input. With `hold` the pipe stays open after it:
// the game then waits for a next line, idle in whatever scene the script left it, until it is
// killed; should this process die first, the pipe closes and the game ends by itself.
RunResult RunGame(const fs::path& store, const std::string& script, const Kill& kill, bool trace, double deadline,
                  bool hold = false) {
  const fs::path dir = store.parent_path();
  const fs::path errFile = dir / "run.err";
  // Close-on-exec: a game started meanwhile by another chain must not hold these pipes open.
  int out[2], in[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  if (pipe2(in, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return {};
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("TRUCK_KILL_", 0) != 0 && std::string(*e).rfind("LD_PRELOAD=", 0) != 0 &&
        std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0)
      env.push_back(*e);
  env.push_back(std::string("LD_PRELOAD=") + KILL_SHIM);
  env.push_back("TRUCK_KILL_STORE=" + store.string());
  if (kill.kind == Kill::kAtWrite) {
    env.push_back("TRUCK_KILL_AT_WRITE=" + std::to_string(kill.write));
    env.push_back(std::string("TRUCK_KILL_AFTER=") + (kill.after ? "1" : "0"));
  }
  if (trace) env.push_back("TRUCK_KILL_TRACE=1");
  env.push_back("ASAN_OPTIONS=verify_asan_link_order=0:" + std::string(getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : ""));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {SIM_BIN, "--data", DATA_DIR, "--prefs", store.string(), "-"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  RunResult r;
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, SIM_BIN, &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  close(in[0]);
  if (rc != 0) {
    close(out[0]);
    close(in[1]);
    r.err = "cannot start " + std::string(SIM_BIN);
    return r;
  }
  // A script is a few kilobytes: it fits the pipe, so this does not wait for the game.
  for (size_t done = 0; done < script.size();) {
    const ssize_t n = write(in[1], script.data() + done, script.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (!hold) close(in[1]);
  std::string buf;
  bool sent = false;
  for (;;) {
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    if (!sent && ((kill.kind == Kill::kAtTime && now >= kill.seconds) || now >= deadline)) {
      ::kill(pid, SIGKILL);
      sent = true;
    }
    pollfd p{out[0], POLLIN, 0};
    const double until = kill.kind == Kill::kAtTime && !sent ? kill.seconds : deadline;
    const int wait = sent ? 1000 : std::max(0, static_cast<int>((until - now) * 1000) + 1);
    if (poll(&p, 1, std::min(wait, 1000)) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    buf.append(chunk, static_cast<size_t>(n));
  }
  close(out[0]);
  waitpid(pid, &r.status, 0);
  if (hold) close(in[1]);
  r.wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::istringstream text(buf);
  for (std::string l; std::getline(text, l);) r.lines.push_back(l);
  std::ifstream ef(errFile);
  r.err.assign(std::istreambuf_iterator<char>(ef), std::istreambuf_iterator<char>());
  return r;
}

// ---- what the output says ----
// A checkpoint candidate of the saver: the truck's pose and, by trailer index, each trailer's
// object name and local pose (position then Euler angles).
struct Candidate {
  std::vector<float> pos, angle;
  std::vector<std::string> names;
  std::vector<std::vector<float>> trailer;  // [i] = {px, py, pz, rx, ry, rz}
};
const char* kTrailerKeys[] = {"TPX", "TPY", "TPZ", "TRX", "TRY", "TRZ"};
const char* kTrailerFields[] = {"posx", "posy", "posz", "rotx", "roty", "rotz"};

// "(1, 2, 3)" -> {1, 2, 3}
std::vector<float> Vector(const std::string& v) {
  std::vector<float> out;
  std::string s = v.substr(1, v.size() >= 2 ? v.size() - 2 : 0);
  std::stringstream ss(s);
  for (std::string part; std::getline(ss, part, ',');) out.push_back(std::stof(part));
  return out;
}

// "[a, b]" -> {"a", "b"}; strings lose their quotes (trailer names carry none of ", \\).
std::vector<std::string> List(const std::string& v) {
  std::vector<std::string> out;
  if (v.size() < 2 || v == "[]") return out;
  std::stringstream ss(v.substr(1, v.size() - 2));
  for (std::string part; std::getline(ss, part, ',');) {
    part.erase(0, part.find_first_not_of(' '));
    if (part.size() >= 2 && part.front() == '"') part = part.substr(1, part.size() - 2);
    out.push_back(part);
  }
  return out;
}

struct Transcript {
  std::map<std::string, double> acked;  // highest value printed per progress key
  std::vector<Candidate> candidates;
  // Store writes (1-based) by the phase they fell in.
  std::vector<long> menuWrites, commitWrites, allWrites;
  std::string phaseAtKill;  // "menu", "commit", "loading", "level", "" (no kill line)
  double playWall = 0;      // s of wall time the whole calibration run took
};

// Writes after the last line of the game's own output are the store's close at the exit of a
// calibration run: a run that idles until it is killed never makes them, so they are left out.
Transcript Read(const std::vector<std::string>& all) {
  std::vector<std::string> lines = all;
  while (!lines.empty() && lines.back().rfind("[kill-shim] write ", 0) == 0) lines.pop_back();
  Transcript t;
  int scene = -1;
  bool stored = false;
  Candidate cur;
  std::map<std::string, std::vector<std::string>> lists;  // posx ... rotz as printed
  auto phase = [&] { return scene == 1 ? "menu" : scene == 99 ? "loading" : stored ? "commit" : "level"; };
  for (const std::string& l : lines) {
    if (l.rfind("[kill-shim] write ", 0) == 0) {
      const long n = std::stol(l.substr(18));
      t.allWrites.push_back(n);
      if (scene == 1) t.menuWrites.push_back(n);
      if (scene > 1 && scene < 99 && stored) t.commitWrites.push_back(n);
      continue;
    }
    if (l.rfind("[kill-shim] kill ", 0) == 0) {
      t.phaseAtKill = phase();
      continue;
    }
    const size_t eq = l.find(" = ");
    if (eq == std::string::npos) continue;
    const std::string q = l.substr(0, eq), v = l.substr(eq + 3);
    if (q == "scene") {
      scene = std::stoi(v);
      stored = false;
    } else if (q.rfind("prefs ", 0) == 0) {
      if (v != "absent") {
        const std::string key = q.substr(6);
        t.acked[key] = std::max(t.acked.count(key) ? t.acked[key] : -1e30, std::stod(v));
      }
    } else if (q == "@GameSaver:GameSaver.SavePos") {
      cur.pos = Vector(v);
    } else if (q == "@GameSaver:GameSaver.SaveAngle") {
      cur.angle = Vector(v);
    } else if (q == "@GameSaver:GameSaver.names") {
      cur.names = List(v);
    } else if (q.rfind("@GameSaver:GameSaver.", 0) == 0 && q != "@GameSaver:GameSaver.stored") {
      lists[q.substr(21)] = List(v);
    } else if (q == "@GameSaver:GameSaver.stored") {
      stored = v == "True";
      if (stored) {
        Candidate c = cur;
        c.trailer.assign(c.names.size(), std::vector<float>(6, 0.f));
        for (int f = 0; f < 6; ++f) {
          const auto& l = lists[kTrailerFields[f]];
          for (size_t i = 0; i < c.names.size() && i < l.size(); ++i) c.trailer[i][f] = std::stof(l[i]);
        }
        t.candidates.push_back(std::move(c));
      }
    }
  }
  return t;
}

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SetLogEcho(false);
    FindStages();
  }

  // Levels, their stage counts and the menu's button for each stage, from the data.
  void FindStages() {
    std::ostringstream out, err;
    sim::ScriptRunner runner(out, err);
    sim::Options o;
    o.dataDir = DATA_DIR;
    ASSERT_TRUE(runner.Setup(o)) << err.str();
    for (int idx = 2; eng::res::FindBuildEntry(idx); ++idx) {
      ASSERT_EQ(runner.RunText("load " + std::to_string(idx) + "\n"), sim::kAllHeld) << err.str();
      auto* canvas = eng::GameObject::Find("Canvas");
      auto* ge = canvas ? canvas->GetComponent<GameEngine>() : nullptr;
      ASSERT_TRUE(ge && !ge->Stages.empty()) << "level scene " << idx;
      stageCount_.push_back(static_cast<int>(ge->Stages.size()));
    }
    ASSERT_EQ(runner.RunText("load 1\n"), sim::kAllHeld) << err.str();
    // A stage button is named by its stage and its parent by the level (the buttons of pages not
    // shown yet have not read their names).
    for (LevelButton* b : eng::FindObjectsOfType<LevelButton>(true)) {
      std::string path = b->gameObject()->name;
      for (eng::Transform* t = b->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name + "/" + path;
      buttons_[{std::atoi(b->transform()->parent()->gameObject()->name.c_str()), std::atoi(b->gameObject()->name.c_str())}] =
          path;
    }
    ASSERT_FALSE(stageCount_.empty());
  }
  int Levels() const { return static_cast<int>(stageCount_.size()); }

  // The script of one run, from the stored progress: the highest open stage of the highest open
  // level.
  std::string Script(const Snapshot& s, std::mt19937& rng) {
    int level = 1, stage = 0;
    for (int l = 1; l <= Levels(); ++l)
      if (auto v = s.Get("Level" + std::to_string(l))) level = l, stage = std::min(static_cast<int>(*v), stageCount_[l - 1] - 1);
    std::ostringstream k;
    k << "watch scene\nwatch active Canvas/Options\n";
    for (int l = 1; l <= Levels() + 1; ++l) k << "watch prefs Level" << l << "\n";
    k << "watch prefs Money\n"
         "watch @GameSaver:GameSaver.SavePos\nwatch @GameSaver:GameSaver.SaveAngle\n"
         "watch @GameSaver:GameSaver.names\n";
    for (const char* f : kTrailerFields) k << "watch @GameSaver:GameSaver." << f << "\n";
    // Last: a pass prints the candidate's fields before `stored` turns True.
    k << "watch @GameSaver:GameSaver.stored\n"
         // This player has rated the game: the rating package's star window (from the fifth
         // opening on) would cover the menu's buttons.
         "prefs set rating.rated int 5\n"
         "load 0\nframes 30\n"
         "tap Canvas/OptionsButton\nframes 2\n"
      << "slide Canvas/Options/Sens " << std::uniform_real_distribution<float>(0.1f, 0.9f)(rng) << "\n"
      << "slide Canvas/Options/Vibration " << rng() % 2 << "\nframes 2\n"
         "tap Canvas/Options/Close\nframes 2\n"
         "tap Canvas/NewGame\nframes 2\n";
    for (int p = 1; p < level; ++p) k << "tap Canvas/StageMain/StagePages/Next\nframes 2\n";
    k << "tap " << buttons_.at({level, stage}) << "\nframes 120\n"
      << "autopilot on\n" << Commit()
      << "tap Canvas/Pause\nframes 2\ntap Canvas/Menu/Reload\nframes 120\n" << Commit()
      << "key down N\nframes 1\nkey up N\nseconds 1\ntap Canvas/Passed/Collect\nseconds 1\n";
    const bool next = stage + 1 < stageCount_[level - 1] || level < Levels();
    if (next) k << "tap Canvas/Passed/NextLevel\nframes 120\n" << Commit() << "tap Canvas/Pause\nframes 2\n";
    // The options panel opened at the end marks it in the output (the store's writes after it are
    // its close at the exit).
    k << "tap Canvas/Menu/MainMenu\nframes 120\nautopilot off\ntap Canvas/OptionsButton\nframes 1\n";
    return k.str();
  }
  static std::string Commit() { return "set @GameSaver:GameSaver.timer 30\nseconds 17\n"; }

  // A run without a kill, tracing the store's writes: which are the menu's and the commits'.
  Transcript Calibrate(const fs::path& store, const Snapshot& s, std::mt19937& rng) {
    RunResult r = RunGame(store, Script(s, rng), {}, true, 600);
    EXPECT_EQ(r.status, 0) << r.err;
    Transcript t = Read(r.lines);
    t.playWall = r.wall;
    EXPECT_FALSE(t.menuWrites.empty());
    EXPECT_FALSE(t.commitWrites.empty()) << "no checkpoint commit in the calibration run";
    return t;
  }

  testsupport::TempDir tmp_{"kill-test"};
  const fs::path root_ = tmp_.path();
  std::vector<int> stageCount_;
  std::map<std::pair<int, int>, std::string> buttons_;
};

// Checks a store after a kill against the one before the run and what the run had printed.
void CheckAfterKill(const Snapshot& before, const Snapshot& now, const Transcript& t, const std::string& log) {
  EXPECT_EQ(log.find("PrefStore:"), std::string::npos) << "the store did not open cleanly:\n" << log;
  EXPECT_EQ(log.find("backup made"), std::string::npos) << log;
  // Progress: never below what was stored before the run, nor below what the run had printed.
  for (const auto& [key, value] : before.values) {
    if (key != "Money" && key.rfind("Level", 0) != 0) continue;
    auto v = now.Get(key);
    EXPECT_TRUE(v && *v >= value) << key << " was " << value << " before the run and is "
                                  << (v ? std::to_string(*v) : "absent") << " after the kill";
  }
  for (const auto& [key, value] : t.acked) {
    if (key != "Money" && key.rfind("Level", 0) != 0) continue;
    auto v = now.Get(key);
    EXPECT_TRUE(v && *v >= value) << key << " = " << value << " had been stored, after the kill it is "
                                  << (v ? std::to_string(*v) : "absent");
  }
  // The menu's first-run defaults land together with "Level1".
  if (now.Get("Level1"))
    for (const char* k : kFirstRunKeys) EXPECT_TRUE(now.Get(k)) << "\"Level1\" is stored but \"" << k << "\" is not";
  // The checkpoint: every stored key of it from one source, the one before the run or a candidate
  // (a commit writes the truck's six keys and, for each trailer of the candidate, its name key and
  // six pose keys, all in one batch).
  auto truckMatches = [&](auto valueOf) {
    for (int i = 0; i < 6; ++i) {
      auto v = now.Get(kCheckpointKeys[i]);
      if (!v) continue;
      std::optional<double> want = valueOf(i);
      if (!want || static_cast<float>(*want) != static_cast<float>(*v)) return false;
    }
    return true;
  };
  auto trailersAsBefore = [&] {
    for (const auto& [key, value] : now.values)
      for (const char* p : kTrailerKeys)
        if (key.rfind(p, 0) == 0 && key.size() > 3 && std::isdigit(static_cast<unsigned char>(key[3])))
          if (!before.Get(key) || static_cast<float>(*before.Get(key)) != static_cast<float>(value)) return false;
    return true;
  };
  auto trailersOf = [&](const Candidate& c) {
    for (size_t i = 0; i < c.names.size(); ++i) {
      if (c.names[i].empty()) continue;
      if (now.Get(c.names[i]) != static_cast<double>(i)) return false;
      for (int f = 0; f < 6; ++f) {
        auto v = now.Get(kTrailerKeys[f] + std::to_string(i));
        if (!v || static_cast<float>(*v) != c.trailer[i][f]) return false;
      }
    }
    return true;
  };
  bool whole = truckMatches([&](int i) { return before.Get(kCheckpointKeys[i]); }) && trailersAsBefore();
  for (const Candidate& c : t.candidates)
    if (!whole && c.pos.size() == 3 && c.angle.size() == 3)
      whole = truckMatches([&](int i) -> std::optional<double> { return i < 3 ? c.pos[i] : c.angle[i - 3]; }) &&
              trailersOf(c);
  if (!whole) {
    std::string have;
    for (const char* k : kCheckpointKeys) have += std::string(" ") + k + "=" + (now.Get(k) ? std::to_string(*now.Get(k)) : "absent");
    ADD_FAILURE() << "the stored checkpoint is not one commit's:" << have << " (" << t.candidates.size()
                  << " candidates in the run)";
  }
}

TEST_F(KillTest, HundredKillsDuringPlayLoseNothingStoredAndNeverMixACheckpoint) {
  std::mt19937 rng(20261223);
  const auto started = Clock::now();

  // Calibration: a first run on an empty store, then a run played on from it.
  const fs::path calDir = root_ / "calibration";
  fs::create_directories(calDir);
  const fs::path calStore = calDir / "prefs.db";
  std::string log;
  const Transcript fresh = Calibrate(calStore, {}, rng);
  const Transcript later = Calibrate(calStore, ReadStore(calStore, root_ / "scratch", log), rng);
  ASSERT_FALSE(HasFailure());
  const double playWall = std::max(fresh.playWall, later.playWall);

  // The chains are independent: they run side by side, each on its own store and its own seed.
  std::mutex mu;  // guards the tallies below and the dump of a failing run's output
  std::map<std::string, int> phases;
  int kills = 0, trailerCandidates = 0;
  auto chainRun = [&](int chain) {
    std::mt19937 rng(20261223u + static_cast<unsigned>(chain));
    const fs::path dir = root_ / ("chain" + std::to_string(chain));
    fs::create_directories(dir);
    const fs::path store = dir / "prefs.db";
    std::string log;
    Snapshot before;
    // Odd chains play on from level 1 finished, with the first start long done: level 2's first
    // stage brings the truck with a trailer into the checkpoints.
    const bool seeded = chain % 2 == 1 && Levels() >= 2;
    if (seeded) {
      {
        eng::PrefStore ps(store.string());
        ps.SetInt("Level1", stageCount_[0] - 1);
        ps.SetInt("Level2", 0);
        for (const char* k : {"Vbr", "Qlty"}) ps.SetInt(k, k[0] == 'V' ? 1 : 2);
        ps.SetInt("Vlm", 0);
        ps.SetInt("Steer", 0);
        ps.SetFloat("Sens", 0.5f);
      }
      before = ReadStore(store, dir / "scratch", log);
    }
    for (int run = 0; run < kRunsPerChain && !HasFailure(); ++run) {
      SCOPED_TRACE("chain " + std::to_string(chain) + " run " + std::to_string(run));
      const Transcript& cal = run == 0 && !seeded ? fresh : later;
      auto pick = [&](const std::vector<long>& from) { return from[rng() % from.size()]; };
      const std::string body = Script(before, rng);
      Kill k;
      if (run == 0 && !seeded) {
        k = {Kill::kAtWrite, pick(cal.menuWrites), rng() % 2 == 0};
      } else if (run <= 3) {
        // Which writes are this run's commits: a calibration run from a copy of this very store
        // (the game repeats itself exactly from the same files and the same script).
        const fs::path copy = dir / "percal" / "prefs.db";
        fs::remove_all(copy.parent_path());
        fs::create_directories(copy.parent_path());
        for (const char* suffix : {"", "-wal", "-shm"})
          if (fs::exists(store.string() + suffix)) fs::copy_file(store.string() + suffix, copy.string() + suffix);
        RunResult c = RunGame(copy, body, {}, true, 600);
        const Transcript ct = Read(c.lines);
        k = {Kill::kAtWrite, pick(ct.commitWrites.empty() ? cal.commitWrites : ct.commitWrites), rng() % 2 == 0};
      } else if (run <= 5) {
        k = {Kill::kAtWrite, pick(cal.allWrites), rng() % 2 == 0};
      } else {
        k.kind = Kill::kAtTime;
        k.seconds = std::uniform_real_distribution<double>(0.0, playWall)(rng);
      }
      RunResult r = RunGame(store, body, k, false, 4 * playWall + 10, true);
      ASSERT_TRUE(r.killed()) << "the run ended by itself (status " << r.status << "):\n" << r.err;
      const Transcript t = Read(r.lines);
      {
        std::lock_guard<std::mutex> lock(mu);
        ++kills;
        for (const Candidate& c : t.candidates)
          if (!c.names.empty()) ++trailerCandidates;
        ++phases[k.kind == Kill::kAtTime ? "at a random moment" : "at a write, " + (t.phaseAtKill.empty() ? "?" : t.phaseAtKill)];
      }
      // The game's next start opens the same files; nothing of them is moved aside.
      for (const auto& e : fs::directory_iterator(dir))
        ASSERT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
      std::string storeLog;
      Snapshot now = ReadStore(store, dir / "scratch", storeLog);
      CheckAfterKill(before, now, t, storeLog);
      if (HasFailure()) {
        std::lock_guard<std::mutex> lock(mu);
        for (const auto& l : r.lines) std::fprintf(stderr, "  | %s\n", l.c_str());
        return;
      }
      before = now;
    }
    // Every chain gets somewhere: kills lose nothing, so runs that got to a finish opened stages.
    EXPECT_TRUE(before.Get("Level1")) << "chain " << chain << " never stored its first run";
  };
  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, kChains);
  std::atomic<int> nextChain{0};
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (int c; (c = nextChain++) < kChains;) chainRun(c);
    });
  for (auto& th : pool) th.join();
  EXPECT_EQ(kills, kChains * kRunsPerChain);
  std::string summary;
  for (const auto& [p, n] : phases) summary += " " + std::to_string(n) + " " + p + ";";
  std::printf("kill test: %d kills in %.1f s:%s\n", kills,
              std::chrono::duration<double>(Clock::now() - started).count(), summary.c_str());
  // The targeted kills must have hit what they aimed at.
  std::printf("kill test: %d checkpoint candidates with trailers\n", trailerCandidates);
  EXPECT_GE(phases["at a write, menu"], 4) << summary;
  EXPECT_GE(phases["at a write, commit"], 30) << summary;
  if (Levels() >= 2) EXPECT_GT(trailerCandidates, 0) << "no run took a checkpoint with a trailer";
}

// The menu's first start on an empty store, killed at each of its store writes in turn (just before
// and just after): "Level1" never lands without the settings of the first run.
TEST_F(KillTest, FirstRunSettingsNeverLandHalfWritten) {
  const std::string script =
      "watch scene\nwatch active Canvas/Options\nload 0\nframes 30\ntap Canvas/OptionsButton\nframes 1\n";
  const fs::path store = root_ / "first" / "prefs.db";
  fs::create_directories(store.parent_path());
  RunResult cal = RunGame(store, script, {}, true, 120);
  ASSERT_EQ(cal.status, 0) << cal.err;
  const Transcript t = Read(cal.lines);
  ASSERT_FALSE(t.menuWrites.empty());
  for (long w : t.menuWrites)
    for (bool after : {false, true}) {
      SCOPED_TRACE("write " + std::to_string(w) + (after ? ", just after" : ", just before"));
      fs::remove_all(store.parent_path());
      fs::create_directories(store.parent_path());
      RunResult r = RunGame(store, script, {Kill::kAtWrite, w, after}, false, 60, true);
      ASSERT_TRUE(r.killed()) << r.err;
      std::string log;
      const Snapshot now = ReadStore(store, root_ / "scratch", log);
      EXPECT_EQ(log.find("PrefStore:"), std::string::npos) << log;
      if (now.Get("Level1"))
        for (const char* k : kFirstRunKeys) EXPECT_TRUE(now.Get(k)) << "\"Level1\" is stored but \"" << k << "\" is not";
    }
}

}  // namespace
