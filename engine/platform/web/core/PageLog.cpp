// The game's log as the page sees it. The console shows warnings and errors only: the boot scene's
// "debugger" switch keeps info lines off standard error in a release build, on the web as on the
// desktop. The lines themselves are still captured (engine/core/Log.h), so the page, and its test
// in a real browser, can ask for them without turning that switch on:
//   Module.ccall('truck_log_contains', 'number', ['string'], ['Remote data loaded'])
//   Module.ccall('truck_log_tail', 'string', ['number'], [40])
#include <emscripten.h>

#include <string>

#include "engine/core/Log.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE int truck_log_contains(const char* text) {
  return text && eng::LogContains(text) ? 1 : 0;
}

// The last `n` lines, one per line; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* truck_log_tail(int n) {
  static std::string text;
  text.clear();
  for (const std::string& line : eng::LogTail(n > 0 ? static_cast<size_t>(n) : 0)) text += line + '\n';
  return text.c_str();
}

}  // extern "C"
