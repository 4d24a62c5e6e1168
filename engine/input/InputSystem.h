#pragma once
// Puts the input state into the frame loop: first of all systems, it ages last frame's key edges
// and eases the named axes. SDL events reach Input::HandleSdlEvent through the window's handlers.
#include "engine/core/Engine.h"

namespace eng {

class InputSystem : public System {
 public:
  // Adds the one input system to the engine; calling it again (also after Engine::Reset) is safe.
  static InputSystem& Install();
  int order() const override { return -100; }
  void BeginFrame() override;
};

}  // namespace eng
