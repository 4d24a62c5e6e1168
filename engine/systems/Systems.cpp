#include "engine/systems/Systems.h"

#include <cstdlib>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UISystem.h"

namespace eng::systems {

void InstallAll(Output output) {
  // OpenAL Soft reads its driver list when the device first opens; a driver the caller chose wins.
  if (output == Output::Headless) setenv("ALSOFT_DRIVERS", "null", 0);
  InputSystem::Install();
  PhysicsSystem::Install();
  AnimatorSystem::Install();
  RenderSystem::Install();
  AudioSystem::Install();
  UISystem::Install();
}

void ShutdownAll() { AudioSystem::Shutdown(); }

}  // namespace eng::systems
