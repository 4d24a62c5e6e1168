#include "engine/core/FrameLoop.h"

#include <emscripten.h>

#include <string>
#include <utility>

#include "engine/core/Engine.h"

namespace eng::FrameLoop {

namespace {
std::function<bool()>& Frame() {
  static std::function<bool()> f;
  return f;
}

void OneFrame() {
  // The page (and its test) can tell frames apart: Module.frames counts those the game ran,
  // Module.frameMs is the time the last one took (the game's own work, as TRUCK_FRAME_STATS
  // measures it on the desktop), Module.frameMsSum all of them.
  const double start = emscripten_get_now();
  const bool more = Frame()();
  EM_ASM({
    if (!Module.frames) Module.firstFrameAt = performance.now();
    Module.frames = (Module.frames || 0) + 1;
    Module.frameMs = $0;
    Module.frameMsSum = (Module.frameMsSum || 0) + $0;
  }, emscripten_get_now() - start);
  // The active scene, for the page and its test ("which screen is up").
  static std::string shown;
  const std::string& scene = Engine::Get().activeScene().name();
  if (scene != shown) {
    shown = scene;
    EM_ASM({ Module.scene = UTF8ToString($0); Module.sceneChanges = (Module.sceneChanges || 0) + 1; },
           scene.c_str());
  }
  if (!more) {
    emscripten_cancel_main_loop();
    // The page shows what the last frame left; a reload starts the game again.
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded(); });
  }
}
}  // namespace

// The browser paces by its animation frames (the display's rate), whatever `paced` says.
void Run(std::function<bool()> frame, bool) {
  Frame() = std::move(frame);
  // fps 0: requestAnimationFrame. No simulated infinite loop: main returns and the runtime stays
  // (EXIT_RUNTIME is off), so nothing on main's stack may be used by the frames.
  emscripten_set_main_loop(OneFrame, 0, 0);
}

bool returnsEarly() { return true; }

}  // namespace eng::FrameLoop
