// The desktop game as a process, run headless on a copy of the data folder: what a player (or a
// hostile tester) sees from outside, on standard error, in the exit status and in the time it takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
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
    std::string tmpl = (fs::temp_directory_path() / "game-process-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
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
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  void Replace(const std::string& rel, const std::string& text) {
    fs::remove(data_ / rel);
    std::ofstream(data_ / rel, std::ios::binary) << text;
  }

  // Starts truckgame headless with args; waits at most limit, then kills it.
  pid_t Start(std::vector<std::string> args, const std::string& tag) {
    args.insert(args.begin(), {GAME_BIN, "--headless", "--data", data_.string()});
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
    const int rc = posix_spawn(&pid, GAME_BIN, &fa, nullptr, argv.data(), environ);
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
  Outcome Play(std::vector<std::string> args, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto start = Clock::now();
    pid_t pid = Start(std::move(args), "run");
    if (pid < 0) return {};
    return Wait(pid, "run", limit, start);
  }

  fs::path root_, data_;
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

}  // namespace
