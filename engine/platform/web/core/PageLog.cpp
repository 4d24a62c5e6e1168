// The game's log as the page sees it. The console shows warnings and errors only: the boot scene's
// "debugger" switch keeps info lines off standard error in a release build, on the web as on the
// desktop. The lines themselves are still captured (engine/core/Log.h), so the page, and its test
// in a real browser, can ask whether one was written without turning that switch on:
//   Module.ccall('truck_log_contains', 'number', ['string'], ['Remote data loaded'])
#include <emscripten.h>

#include "engine/core/Log.h"

extern "C" EMSCRIPTEN_KEEPALIVE int truck_log_contains(const char* text) {
  return text && eng::LogContains(text) ? 1 : 0;
}
