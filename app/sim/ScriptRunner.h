#pragma once
// The headless runner: loads scenes and drives them from a script, one command a line, without a
// window or audio. truckgame-sim is a thin main around this; tests drive it directly.
//
// Exit status of a run: 0 when every expect held, 1 when one failed (each failure is printed with
// its line and both values, and the script goes on), 2 for a script or scene error (the run stops
// at that line).
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum ExitCode { kAllHeld = 0, kExpectFailed = 1, kScriptError = 2 };

struct Options {
  std::string dataDir;           // empty: the engine's default data folder
  std::string prefsPath;         // empty: a fresh store in a temporary folder, removed afterwards
  std::optional<uint64_t> seed;  // empty: a fixed seed, so runs repeat
  bool verbose = false;          // echo the platform log as it is written
  std::string scriptPath;        // empty or "-": standard input
  std::string language;          // --lang: the device language the game is told ("German");
                                 // empty: the platform's (or TRUCK_LANGUAGE)
};

// Reads the command line (args without the program name; `truckgame-sim --help` lists them).
// Nothing when the run goes on; otherwise the exit status (0 after --help, 2 for a refusal).
std::optional<int> ParseOptions(const std::vector<std::string>& args, Options& out, std::ostream& help,
                                std::ostream& err);

class ScriptRunner {
 public:
  // Results (get, active, scene, prefs get/has, log) go to `out`; faults to `err`.
  ScriptRunner(std::ostream& out, std::ostream& err);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Resets the engine, points it at the data folder, opens the store, seeds the random source and
  // installs the headless systems. False (with a message on err) when that is not possible.
  bool Setup(const Options& options);
  // Runs a whole script. `name` names it in messages.
  int Run(std::istream& script);
  int RunText(const std::string& text);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The whole program: options, set-up, the script from a file or `in`.
int Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace sim
