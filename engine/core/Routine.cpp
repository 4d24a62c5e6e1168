#include "engine/core/Routine.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SmallBlocks.h"
#include "engine/core/Time.h"

namespace eng {

using P = Routine::promise_type;

// Frames come from the small-block lists (engine/core/SmallBlocks.h): routines start and end all
// the time (gear changes, falling debris).
void* P::operator new(std::size_t size) { return detail::TakeBlock(size); }
void P::operator delete(void* p, std::size_t size) noexcept { detail::GiveBlock(p, size); }

void P::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Debug::LogError("Routine stopped by an exception: ", e.what());
  } catch (...) {
    Debug::LogError("Routine stopped by an unknown exception");
  }
}

std::suspend_always P::await_transform(WaitForSeconds w) {
  wait = Wait::Scaled;
  resumeAt = Time::time + w.seconds;
  return {};
}
std::suspend_always P::await_transform(WaitForSecondsRealtime w) {
  wait = Wait::Realtime;
  resumeAt = Time::unscaledTime + w.seconds;
  return {};
}
std::suspend_always P::await_transform(NextFrame) {
  wait = Wait::Frame;
  frame = Time::frameCount;
  return {};
}
std::suspend_always P::await_transform(WaitForFixedUpdate) {
  wait = Wait::Fixed;
  return {};
}
std::suspend_always P::await_transform(WaitUntil w) {
  wait = Wait::Until;
  until = std::move(w.pred);
  return {};
}
std::suspend_always P::await_transform(Routine&& child) {
  Engine& e = Engine::Get();
  RoutineId id = e.StartRoutine(e.currentRoutineOwner(), std::move(child));
  // The child may have finished at once; the parent then resumes in the next routine pass.
  wait = Wait::Child;
  childId = id;
  return {};
}

}  // namespace eng
