#pragma once
// Task<T>: the result of an asynchronous service call (a fetch, an activation, a token request).
// It ends once, as completed (with a result), faulted (with a message) or cancelled. Continuations:
//   ContinueWithOnMainThread(f)  f runs on the main thread, from the service pump in BeginFrame
//   ContinueWith(f)              f runs on the thread that ended the task (a worker thread)
// A continuation added after the end still runs (on its own thread kind). Thread-safe.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/MainThread.h"

namespace eng::services {

enum class TaskStatus { Running, Completed, Faulted, Canceled };

template <class T> class Task;

namespace detail {
template <class T> struct TaskState {
  std::mutex m;
  TaskStatus status = TaskStatus::Running;
  std::optional<T> result;
  std::string error;
  std::vector<std::function<void()>> onMain;    // posted to the main thread at the end
  std::vector<std::function<void()>> onWorker;  // run by the ending thread
};
}  // namespace detail

// The side that ends a task (the service).
template <class T> class TaskSource {
 public:
  TaskSource() : s_(std::make_shared<detail::TaskState<T>>()) {}
  Task<T> task() const { return Task<T>(s_); }
  void SetResult(T v) { End(TaskStatus::Completed, std::move(v), {}); }
  void SetError(std::string message) { End(TaskStatus::Faulted, std::nullopt, std::move(message)); }
  void SetCanceled() { End(TaskStatus::Canceled, std::nullopt, {}); }

 private:
  void End(TaskStatus st, std::optional<T> v, std::string err) {
    std::vector<std::function<void()>> main, worker;
    {
      std::lock_guard lock(s_->m);
      if (s_->status != TaskStatus::Running) return;  // ends once
      s_->status = st;
      s_->result = std::move(v);
      s_->error = std::move(err);
      main.swap(s_->onMain);
      worker.swap(s_->onWorker);
    }
    for (auto& f : main) PostToMainThread(std::move(f));
    for (auto& f : worker) f();
  }
  std::shared_ptr<detail::TaskState<T>> s_;
};

template <class T> class Task {
 public:
  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> s) : s_(std::move(s)) {}

  bool valid() const { return bool(s_); }
  TaskStatus Status() const {
    if (!s_) return TaskStatus::Canceled;
    std::lock_guard lock(s_->m);
    return s_->status;
  }
  bool IsCompleted() const { return Status() != TaskStatus::Running; }  // ended, in any way
  bool IsCompletedSuccessfully() const { return Status() == TaskStatus::Completed; }
  bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
  bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
  // The result of a completed task (a default T otherwise).
  T Result() const {
    if (!s_) return T{};
    std::lock_guard lock(s_->m);
    return s_->result ? *s_->result : T{};
  }
  std::string Error() const {
    if (!s_) return "no task";
    std::lock_guard lock(s_->m);
    return s_->error;
  }

  void ContinueWithOnMainThread(std::function<void(Task<T>)> f) const {
    if (!s_) return;
    Task self = *this;
    auto run = [f = std::move(f), self] { f(self); };
    {
      std::lock_guard lock(s_->m);
      if (s_->status == TaskStatus::Running) {
        s_->onMain.push_back(std::move(run));
        return;
      }
    }
    PostToMainThread(std::move(run));
  }
  void ContinueWith(std::function<void(Task<T>)> f) const {
    if (!s_) return;
    Task self = *this;
    auto run = [f = std::move(f), self] { f(self); };
    {
      std::lock_guard lock(s_->m);
      if (s_->status == TaskStatus::Running) {
        s_->onWorker.push_back(std::move(run));
        return;
      }
    }
    run();
  }

 private:
  std::shared_ptr<detail::TaskState<T>> s_;
};

}  // namespace eng::services
