#include "engine/core/Routine.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

using P = Routine::promise_type;

// ---- frame memory --------------------------------------------------------------------------------
// One free list per 64-byte size class up to 2 KB; bigger frames use the heap directly. Freed
// blocks keep their list link in their own first bytes, so pushing and popping never allocate.
// An empty list is refilled with a run of blocks from one heap allocation (debris starts a routine
// per piece, dozens within a second); the runs stay for the life of the thread, as big as the most
// routines that were ever out at once.
// Per thread, so a routine made on a loading thread cannot race the main thread's lists. Under the
// address sanitizer every frame goes to the heap, so a use after the end of a routine is caught.
namespace {
constexpr std::size_t kClass = 64, kClasses = 32, kRun = 16;
struct FreeBlock {
  FreeBlock* next;
};
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
#else
constexpr bool kPoolFrames = true;
#endif
thread_local FreeBlock* t_free[kClasses] = {};
std::size_t ClassOf(std::size_t size) { return (size + kClass - 1) / kClass - 1; }
}  // namespace

void* P::operator new(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (!kPoolFrames || c >= kClasses) return ::operator new(size);
  if (!t_free[c]) {
    const std::size_t block = (c + 1) * kClass;
    char* run = static_cast<char*>(::operator new(block * kRun));
    for (std::size_t i = kRun; i-- > 0;) {
      auto* b = reinterpret_cast<FreeBlock*>(run + i * block);
      b->next = t_free[c];
      t_free[c] = b;
    }
  }
  FreeBlock* b = t_free[c];
  t_free[c] = b->next;
  return b;
}

void P::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  const std::size_t c = ClassOf(size);
  if (!kPoolFrames || c >= kClasses) {
    ::operator delete(p);
    return;
  }
  auto* b = static_cast<FreeBlock*>(p);
  b->next = t_free[c];
  t_free[c] = b;
}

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
