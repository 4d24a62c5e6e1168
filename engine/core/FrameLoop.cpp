#include "engine/core/FrameLoop.h"

#include <chrono>
#include <thread>

namespace eng::FrameLoop {

void Run(std::function<bool()> frame, bool paced) {
  using Clock = std::chrono::steady_clock;
  const auto frameLength = std::chrono::microseconds(16667);  // 60 Hz
  for (;;) {
    const auto start = Clock::now();
    if (!frame()) return;
    // Vsync usually paces us; without it (or when the driver ignores it) sleep out the frame.
    if (paced) {
      const auto spent = Clock::now() - start;
      if (spent < frameLength - std::chrono::milliseconds(1)) std::this_thread::sleep_for(frameLength - spent);
    }
  }
}

bool returnsEarly() { return false; }

}  // namespace eng::FrameLoop
