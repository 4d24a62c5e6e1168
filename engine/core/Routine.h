#pragma once
// Routines: C++20 coroutines that wait and resume on the main thread, from the frame loop.
//
//   eng::Routine GearScript::ChangingGear(int gear) {
//     co_await eng::WaitForSeconds{0.35f};   // scaled game time: stands still at time scale 0
//     ...
//     co_await eng::NextFrame{};             // resumes in the next frame's routine pass
//   }
//   StartCoroutine(ChangingGear(2));
//
// Take parameters by value: the routine outlives the call. A routine is owned by the component
// that started it and is dropped, without resuming, when that component is destroyed or its object
// deactivated. Waiting routines cost nothing per frame beyond a comparison, and never allocate.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace eng {

struct WaitForSeconds {
  float seconds;
};
struct WaitForSecondsRealtime {
  float seconds;
};
struct NextFrame {};
// Resumes after the next fixed step (inside the frame's fixed-step phase).
struct WaitForFixedUpdate {};
// Resumes in the first routine pass in which pred() is true.
struct WaitUntil {
  std::function<bool()> pred;
};

class Routine {
 public:
  enum class Wait : uint8_t { None, Frame, Scaled, Realtime, Fixed, Until, Child };

  struct promise_type {
    Wait wait = Wait::None;
    double resumeAt = 0;  // seconds on the clock the wait uses
    int frame = 0;        // frame the wait began in
    std::function<bool()> until;
    uint32_t childId = 0;  // Wait::Child: the routine id waited for
    uint32_t pendingChildId = 0;

    // Frames come from free lists by size (engine/core/SmallBlocks.h), so a steady game does not
    // go to the heap for them.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(WaitForSecondsRealtime w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitForFixedUpdate);
    std::suspend_always await_transform(WaitUntil w);
    // `co_await OtherRoutine(...)` runs it as a routine of the same owner and waits for its end.
    std::suspend_always await_transform(Routine&& child);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }
  bool valid() const { return bool(h_); }

 private:
  Handle h_;
};

}  // namespace eng
