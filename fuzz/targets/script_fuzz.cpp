// The headless runner's script parser: any bytes as a script, run against a small yard scene
// (a camera, a body on the ground, a trigger and a canvas with a button, a slider, a toggle and a
// text), so paths, queries, values and commands all meet real objects.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/sim/ScriptRunner.h"
#include "fuzz/targets/FuzzSupport.h"

namespace {

// Long runs are not parser faults: a script asking for more than a few dozen frames in all is
// skipped, or the fuzzer would spend its time stepping physics and laying out the canvas (a frame
// of the yard costs about as much as parsing a whole script). The count is deliberately wider than
// the runner's own reading: quotes and backslashes are dropped first, so any spelling the runner
// could read as "frames"/"seconds" is counted, and a count that is not a plain number counts as
// too many.
constexpr double kMaxFrames = 40;

bool AsksForLongRun(const std::string& script) {
  std::istringstream lines(script);
  std::string line;
  double total = 0;
  while (std::getline(lines, line)) {
    std::string bare;
    for (char c : line)
      if (c != '"' && c != '\\') bare += c;
    std::istringstream words(bare);
    std::string cmd, w;
    if (!(words >> cmd) || (cmd != "frames" && cmd != "seconds")) continue;
    double count = 1, dt = 1.0 / 60;
    for (int i = 0; words >> w; ++i) {
      char* end = nullptr;
      double v = std::strtod(w.c_str(), &end);
      if (end == w.c_str()) return true;  // not a number: let nothing odd through
      if (i == 0) count = v;
      else dt = v;
    }
    // `seconds s dt` steps about s / dt frames; a tiny or odd dt counts as too many.
    const double frames = cmd == "frames" ? std::fabs(count) : std::fabs(count) / std::fabs(dt);
    if (!(frames <= kMaxFrames)) return true;  // also NaN and infinity
    total += std::ceil(frames);
    if (total > kMaxFrames) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  if (size > 4096 || AsksForLongRun(script)) return -1;  // -1: not added to the corpus
  static const std::string prefs = fuzz::ScratchDir() + "/prefs.db";

  std::ostringstream out, err;
  sim::ScriptRunner runner(out, err);
  sim::Options o;
  o.dataDir = fuzz::YardDataDir();
  o.prefsPath = prefs;
  if (!runner.Setup(o)) __builtin_trap();
  const int rc = runner.RunText("load Yard\n" + script);
  if (rc != sim::kAllHeld && rc != sim::kExpectFailed && rc != sim::kScriptError) __builtin_trap();
  if (rc == sim::kScriptError && err.str().empty()) __builtin_trap();  // a refusal always says why
  fuzz::QuietLog();
  return 0;
}
