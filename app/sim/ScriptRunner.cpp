/*
 * Runs a whole script against a headless engine and turns the outcome into an exit status. Main
 * reads the options, opens the script, then builds a ScriptRunner and calls Setup before Run. Run
 * takes one line at a time through Tokenize and FindCommand to a handler, which works on the
 * Session behind impl_. A script error ends the run at once, while a failed expect only sets a
 * flag in the session that decides the status at the end.
 */
#include "app/sim/ScriptRunner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/cli/CommandLine.h"
#include "app/sim/Commands.h"
#include "app/sim/Session.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"
#include "engine/systems/Systems.h"

namespace fs = std::filesystem;

namespace sim {

// ---- options -----------------------------------------------------------------------------------
std::optional<int> ParseOptions(const std::vector<std::string>& args, Options& o, std::ostream& out,
                                std::ostream& err) {
  CLI::App app("The headless runner: loads scenes and drives them from a script, one command a line "
               "(`help` in a script lists the commands).",
               "truckgame-sim");
  app.add_option("--data", o.dataDir, "data folder (default: the engine's)")
      ->check(cli::NotEmpty())
      ->check(CLI::ExistingDirectory);
  app.add_option("--prefs", o.prefsPath, "preference store (default: a fresh one in a temporary folder)")
      ->check(cli::NotEmpty());
  app.add_option("--seed", o.seed, "seed of the one random generator (default 0, so runs repeat)");
  app.add_option("--lang", o.language, "the device language the game is told, as an English name (German)")
      ->check(cli::NotEmpty());
  app.add_flag("--verbose", o.verbose, "echo the platform log as it is written");
  // Not checked for existence here, because "-" is valid and is no file; Main checks the path
  // instead.
  app.add_option("script", o.scriptPath, "the script file; - or none: standard input");
  return cli::Parse(app, args, out, err);
}

// Deriving from Session lets the header hide it behind a forward declaration, while Run can hand
// the same object to the handlers as a Session.
struct ScriptRunner::Impl : Session {
  using Session::Session;
};

ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err) : impl_(std::make_unique<Impl>(out, err)) {}
// The body runs before impl_ is destroyed, so the systems shut down while the session still
// exists.
ScriptRunner::~ScriptRunner() { eng::systems::ShutdownAll(); }

// The order matters: the engine is reset first, the data folder is set before the cache is cleared
// and the build table reloaded, so the table comes from the new folder, and the systems are
// installed last, once store, seed, language and input are in place.
bool ScriptRunner::Setup(const Options& o) {
  Session& m = *impl_;
  eng::Engine::Reset();
  eng::SetLogEcho(o.verbose);
  // The result is dropped on purpose: lines left by an earlier run in this process must not show
  // up in this one's log.
  eng::TakeLogLines();
  if (!o.dataDir.empty()) {
    std::error_code ec;
    // ParseOptions checks this too, but a caller may fill in Options and come here directly.
    if (!fs::is_directory(o.dataDir, ec)) {
      m.err << "truckgame-sim: data folder " << o.dataDir << " does not exist\n";
      return false;
    }
    eng::Resources::SetDataDir(o.dataDir);
  }
  eng::Resources::ClearCache();
  eng::res::ReloadBuildTable();

  std::string prefs = o.prefsPath;
  if (prefs.empty()) {
    // Runs never touch the player's own store unless asked to.
    std::string tmpl = (fs::temp_directory_path() / "truckgame-sim-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so it needs a writable buffer, and tmpl holds
    // the real folder name only after the call.
    if (!mkdtemp(tmpl.data())) {
      m.err << "truckgame-sim: cannot make a temporary folder for the store\n";
      return false;
    }
    m.tempDir = tmpl;
    prefs = (m.tempDir / "prefs.db").string();
  }
  eng::PlayerPrefs::Open(prefs);
  eng::Random::InitState(o.seed.value_or(0));
  if (!o.language.empty()) {
    // Only the first Setup saves the earlier value; a second one would otherwise save the language
    // this runner had set itself.
    if (!m.languageSet)
      if (const char* before = std::getenv("TRUCK_LANGUAGE")) m.languageBefore = before;
    m.languageSet = true;
    setenv("TRUCK_LANGUAGE", o.language.c_str(), 1);
  }

  eng::Input::Reset();
  eng::systems::InstallAll(eng::systems::Output::Headless);
  m.PullLog();
  return true;
}

int ScriptRunner::Run(std::istream& script) {
  Session& m = *impl_;
  std::string text;
  m.line = 0;
  // Blank and comment lines yield no tokens but are still counted, so reported numbers match the
  // script file.
  while (std::getline(script, text)) {
    ++m.line;
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(text, tokens, error)) return m.Fail(error);
    if (tokens.empty()) continue;
    if (tokens[0].quoted) return m.Fail("unknown command \"" + tokens[0].text + "\"");
    // Checked for every token before any command runs. ParseNumber refuses such a number too, but
    // ParseLiteral would then take it for a plain word.
    for (const Token& t : tokens)
      if (std::string big = NumberBeyondFloat(t); !big.empty())
        return m.Fail(big + " is beyond a float's range (about 3.4e38)");
    const Command* cmd = FindCommand(tokens[0].text);
    if (!cmd) return m.Fail("unknown command '" + tokens[0].text + "' (help lists them)");
    int rc = cmd->run(m, tokens);
    m.PullLog();
    if (rc == kScriptError) return rc;
  }
  return m.failedExpect ? kExpectFailed : kAllHeld;
}

int ScriptRunner::RunText(const std::string& text) {
  std::istringstream in(text);
  return Run(in);
}

int Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  Options o;
  // Tests whether there is a status, not its value: --help gives 0 and must end the program too.
  if (auto rc = ParseOptions(args, o, out, err)) return *rc;
  std::ifstream file;
  std::istream* script = &in;
  if (!o.scriptPath.empty() && o.scriptPath != "-") {
    // A folder reads as an empty script and /dev/zero as one endless line: neither is a script.
    std::error_code ec;
    if (!fs::is_regular_file(o.scriptPath, ec)) {
      err << "truckgame-sim: " << o.scriptPath << (fs::exists(o.scriptPath, ec) ? " is not a regular file" : " does not exist")
          << "\n";
      return kScriptError;
    }
    file.open(o.scriptPath);
    if (!file) {
      err << "truckgame-sim: cannot read " << o.scriptPath << "\n";
      return kScriptError;
    }
    script = &file;
  }
  // Built only after the script is open, so a bad path is reported without setting up the engine.
  ScriptRunner runner(out, err);
  if (!runner.Setup(o)) return kScriptError;
  return runner.Run(*script);
}

}  // namespace sim
