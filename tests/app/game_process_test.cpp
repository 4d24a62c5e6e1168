// The desktop game as a process, run headless on a copy of the data folder: what a player (or a
// hostile tester) sees from outside, on standard error, in the exit status and in the time it takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/services/RawServer.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int code = -1;  // exit status; -1 when ended by a signal or killed for taking too long
  std::string out, err;
  double seconds = 0;
};

class GameProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = root_ / "data";
    // The game's data by links, so one file at a time can be replaced by a real copy.
    fs::create_directories(data_);
    for (const auto& e : fs::directory_iterator(GAME_DATA_DIR))
      if (e.path().filename() != "scenes" && e.path().filename() != "services.json")
        fs::create_symlink(e.path(), data_ / e.path().filename());
    fs::create_directories(data_ / "scenes");
    for (const auto& e : fs::directory_iterator(fs::path(GAME_DATA_DIR) / "scenes"))
      fs::create_symlink(e.path(), data_ / "scenes" / e.path().filename());
    fs::copy_file(fs::path(GAME_DATA_DIR) / "services.json", data_ / "services.json");
  }
  void TearDown() override {
    std::error_code ec;  // a test may leave the folder unwritable; TempDir then removes it
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  }
  void Replace(const std::string& rel, const std::string& text) {
    fs::remove(data_ / rel);
    std::ofstream(data_ / rel, std::ios::binary) << text;
  }

  // Starts truckgame headless with args (or, with a program given, that program with args as they
  // are).
  pid_t Start(std::vector<std::string> args, const std::string& tag, const char* program = nullptr) {
    if (!program) args.insert(args.begin(), {GAME_BIN, "--headless", "--data", data_.string()});
    else args.insert(args.begin(), program);
    const fs::path out = root_ / (tag + ".out"), err = root_ / (tag + ".err");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
  }
  Outcome Wait(pid_t pid, const std::string& tag, std::chrono::seconds limit, Clock::time_point start = Clock::now()) {
    Outcome r;
    int status = 0;
    for (;;) {
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      if (Clock::now() - start > limit) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        r.err = "(killed after " + std::to_string(limit.count()) + " s)\n";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    r.out = ReadAll(root_ / (tag + ".out"));
    r.err += ReadAll(root_ / (tag + ".err"));
    return r;
  }
  // The game (or, when args start with the runner's path, the runner) to its end.
  Outcome Play(std::vector<std::string> args, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto start = Clock::now();
    const bool runner = !args.empty() && args[0] == SIM_BIN;
    if (runner) args.erase(args.begin());
    pid_t pid = Start(std::move(args), "run", runner ? SIM_BIN : nullptr);
    if (pid < 0) return {};
    return Wait(pid, "run", limit, start);
  }

  testsupport::TempDir tmp_{"game-process"};
  const fs::path root_ = tmp_.path();
  fs::path data_;
};

// The boot scene turns the debug lines off ("debugger": false); a broken menu after it must still
// say so on standard error, not leave a black window and exit 0 in silence.
TEST_F(GameProcess, ErrorsReachStandardErrorAfterTheBootSceneSilencedDebugLines) {
  Replace("scenes/Menu.json", "{ \"objects\": [ { \"name\": \"Canvas\", \"layer\": \"UI\" ");
  Outcome r = Play({"--prefs", (root_ / "prefs.db").string(), "--frames", "400"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("scenes/Menu.json: line 1"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Menu.json"), std::string::npos) << "the log belongs on standard error:\n" << r.out;
}

// Two games on one store once overwrote each other's checkpoint and stage: the second one says the
// game is already running and ends with status 2, and the first plays on.
TEST_F(GameProcess, SecondGameOnOneStoreSaysSoAndExitsWithTwo) {
  const std::string store = (root_ / "prefs.db").string();
  pid_t first = Start({"--prefs", store}, "first");  // headless until killed
  ASSERT_GT(first, 0);
  // The first holds the store once its lock file is locked.
  for (int i = 0; i < 500; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int fd = open((store + ".lock").c_str(), O_RDONLY);
    if (fd < 0) continue;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    if (held) break;
  }
  Outcome second = Play({"--prefs", store, "--frames", "10"}, std::chrono::seconds(30));
  EXPECT_EQ(second.code, 2) << second.err;
  EXPECT_NE(second.err.find("truckgame: the game is already running on " + store), std::string::npos) << second.err;
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first game plays on";
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  Outcome after = Play({"--prefs", store, "--frames", "10"}, std::chrono::seconds(30));
  EXPECT_EQ(after.code, 0) << "the lock goes with the process that held it\n" << after.err;
}

// A store that cannot be written at start (here: a full disk, by a file size limit smaller than
// the store) plays on its progress with a notice on screen, and nothing is written to it.
TEST_F(GameProcess, StoreThatCannotBeWrittenPlaysOnItsProgressWithANotice) {
  const std::string store = (root_ / "prefs.db").string();
  {
    std::ofstream(root_ / "seed.sim") << "prefs set Level1 int 2\nprefs set Vlm float 0.25\n";
    Outcome seed = Play({SIM_BIN, "--data", data_.string(), "--prefs", store, (root_ / "seed.sim").string()});
    ASSERT_EQ(seed.code, 0) << seed.err;
  }
  std::ofstream(root_ / "play.sim") << "load 0\nframes 30\nexpect scene == 1\nexpect active StoreNotice == True\n"
                                       "expect prefs Level1 == 2\nprefs set Level1 int 3\nexpect prefs Level1 == 3\nlog\n";
  // The shell ignores SIGXFSZ (kept across exec), so a write past 4 KB fails with EFBIG.
  const std::string cmd = "trap '' XFSZ; ulimit -f 8; exec '" + std::string(SIM_BIN) + "' --data '" + data_.string() +
                          "' --prefs '" + store + "' '" + (root_ / "play.sim").string() + "'";
  pid_t pid = Start({"-c", cmd}, "full", "/bin/sh");
  Outcome full = Wait(pid, "full", std::chrono::seconds(60));
  EXPECT_EQ(full.code, 0) << full.out << full.err;
  const std::string all = full.out + full.err;
  EXPECT_NE(all.find("cannot be written"), std::string::npos) << all;
  EXPECT_NE(all.find("progress will not be saved"), std::string::npos) << all;
  std::ofstream(root_ / "check.sim") << "expect prefs Level1 == 2\n";
  Outcome check = Play({SIM_BIN, "--data", data_.string(), "--prefs", store, (root_ / "check.sim").string()});
  EXPECT_EQ(check.code, 0) << check.out << check.err;
}

// A remote-configuration server that drips its headers (a byte every 2 s) once kept the game from
// ever quitting: the exit joined the fetch. The game now quits as soon as its frames are done.
TEST_F(GameProcess, QuittingNeverWaitsOnTheNetwork) {
  testing_support::RawServer server([](int fd, testing_support::RawServer& s) {
    s.Trickle(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", std::chrono::milliseconds(2000));
  });
  std::string services = ReadAll(data_ / "services.json");
  const std::string key = "\"url\": \"\"";
  const size_t at = services.find(key);
  ASSERT_NE(at, std::string::npos);
  services.replace(at, key.size(), "\"url\": \"" + server.url() + "\"");
  Replace("services.json", services);
  Outcome r = Play({"--prefs", (root_ / "prefs.db").string(), "--frames", "240"}, std::chrono::seconds(30));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GE(server.hits.load(), 1) << "the boot scene asks for the flags";
  EXPECT_LT(r.seconds, 4.0) << "the fetch's own deadline is 5 s\n" << r.err;
}

}  // namespace
