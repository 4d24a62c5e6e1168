// The browser build's Worker: there are no threads, so a job runs on the main thread between
// frames (at the next main-thread pump), in the order posted. Jobs must not block; the ones that
// wait on the network use the page's fetch instead (HttpGetAsync in HttpGet.cpp beside this file).
// As on the desktop, destroying a Worker first runs what is still queued.
#include "engine/services/Worker.h"

#include <map>

#include "engine/services/MainThread.h"

namespace eng::services {

namespace {
// Queues of the live workers, kept here so a job posted to the pump never touches a dead one.
std::map<const Worker*, std::deque<std::function<void()>>>& Queues() {
  static std::map<const Worker*, std::deque<std::function<void()>>> q;
  return q;
}

// Runs the first queued job of `w`, if `w` still lives and has one.
void RunOne(const Worker* w) {
  auto it = Queues().find(w);
  if (it == Queues().end() || it->second.empty()) return;
  std::function<void()> job = std::move(it->second.front());
  it->second.pop_front();
  job();
}
}  // namespace

Worker::~Worker() {
  auto it = Queues().find(this);
  if (it == Queues().end()) return;
  while (!it->second.empty()) {
    RunOne(this);
    it = Queues().find(this);
  }
  Queues().erase(this);
}

void Worker::Post(std::function<void()> job) {
  EnsureMainThreadPump();
  Queues()[this].push_back(std::move(job));
  PostToMainThread([w = static_cast<const Worker*>(this)] { RunOne(w); });
}

void Worker::Run() {}

}  // namespace eng::services
