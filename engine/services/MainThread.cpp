#include "engine/services/MainThread.h"

#include <deque>
#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace eng::services {
namespace {

// Never destroyed: a service worker still finishing during exit (a fetch cancelled by the
// client's destructor) posts its last words after function-local statics are gone.
std::mutex& QueueMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::deque<std::function<void()>>& Queue() {
  static auto* q = new std::deque<std::function<void()>>;
  return *q;
}
struct Timed {
  double due;  // engine unscaled time
  std::function<void()> f;
};
std::vector<Timed>& Timers() {
  static auto* t = new std::vector<Timed>;
  return *t;
}
double Now() { return Time::unscaledTime; }

// Runs first in BeginFrame so SDK callbacks land before any component's Update.
class Pump : public System {
 public:
  int order() const override { return -1000; }
  void BeginFrame() override { PumpMainThread(); }
};

}  // namespace

void PostToMainThread(std::function<void()> f) {
  std::lock_guard lock(QueueMutex());
  Queue().push_back(std::move(f));
}

void PostToMainThreadAfter(float seconds, std::function<void()> f) {
  if (seconds <= 0.f) return PostToMainThread(std::move(f));
  std::lock_guard lock(QueueMutex());
  Timers().push_back({Now() + seconds, std::move(f)});
}

int PumpMainThread() {
  // A callback may post more work (a task ended inside a callback); that runs in the same pump,
  // up to a bound, so a chain of hand-offs costs no extra frames but can never spin forever.
  int ran = 0;
  for (int round = 0; round < 8; ++round) {
    {
      // Nothing to run is the usual frame: leave before making a batch (an empty deque allocates).
      std::lock_guard lock(QueueMutex());
      const auto& t = Timers();
      if (Queue().empty() && std::none_of(t.begin(), t.end(), [](const Timed& x) { return x.due <= Now(); })) break;
    }
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(QueueMutex());
      batch.swap(Queue());
      // Due timers join the batch in the order they fall due.
      auto& t = Timers();
      std::vector<Timed> due;
      for (auto it = t.begin(); it != t.end();) {
        if (it->due <= Now()) {
          due.push_back(std::move(*it));
          it = t.erase(it);
        } else {
          ++it;
        }
      }
      std::stable_sort(due.begin(), due.end(), [](const Timed& a, const Timed& b) { return a.due < b.due; });
      for (auto& d : due) batch.push_back(std::move(d.f));
    }
    if (batch.empty()) break;
    for (auto& f : batch) {
      f();
      ++ran;
    }
  }
  return ran;
}

void EnsureMainThreadPump() {
  static Pump pump;
  Engine& e = Engine::Get();
  if (!e.FindSystem<Pump>()) e.AddSystem(&pump);
}

}  // namespace eng::services
