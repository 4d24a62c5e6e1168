#include "engine/input/InputSystem.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace eng {

InputSystem& InputSystem::Install() {
  static InputSystem system;
  Engine::Get().AddSystem(&system);  // adding twice is a no-op
  return system;
}

void InputSystem::BeginFrame() { Input::BeginFrame(Time::unscaledDeltaTime); }

}  // namespace eng
