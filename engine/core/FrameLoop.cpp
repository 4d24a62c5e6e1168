#include "engine/core/FrameLoop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace eng::FrameLoop {

// TRUCK_FRAME_STATS=1: the mean time the frames took (the game's own work, without the pacing
// sleep) goes to stderr at the end, as the browser build tells its page (bench/web compares them).
void Run(std::function<bool()> frame, bool paced) {
  using Clock = std::chrono::steady_clock;
  const auto frameLength = std::chrono::microseconds(16667);  // 60 Hz
  const char* stats = std::getenv("TRUCK_FRAME_STATS");
  double sumMs = 0;
  long frames = 0;
  for (;;) {
    const auto start = Clock::now();
    if (!frame()) {
      // The last call ends the run (a screenshot, a quit) and is left out.
      if (stats && *stats == '1' && frames > 0)
        std::fprintf(stderr, "frame loop: %ld frames, %.3f ms per frame\n", frames, sumMs / frames);
      return;
    }
    sumMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ++frames;
    // Vsync usually paces us; without it (or when the driver ignores it) sleep out the frame.
    if (paced) {
      const auto spent = Clock::now() - start;
      if (spent < frameLength - std::chrono::milliseconds(1)) std::this_thread::sleep_for(frameLength - spent);
    }
  }
}

bool returnsEarly() { return false; }

}  // namespace eng::FrameLoop
