#pragma once
// A list of handlers for one SDK event. Subscribe returns an id for Unsubscribe. Handlers may
// subscribe or unsubscribe others while the event fires (the list is copied first). Main thread.
#include <functional>
#include <utility>
#include <vector>

namespace eng::services {

template <class... A> class Signal {
 public:
  using Handler = std::function<void(A...)>;
  int Subscribe(Handler h) {
    handlers_.push_back({++lastId_, std::move(h)});
    return lastId_;
  }
  void Unsubscribe(int id) {
    std::erase_if(handlers_, [id](const auto& e) { return e.first == id; });
  }
  void Clear() { handlers_.clear(); }
  size_t size() const { return handlers_.size(); }
  void operator()(A... args) const {
    auto copy = handlers_;
    for (auto& [id, h] : copy) h(args...);
  }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int lastId_ = 0;
};

}  // namespace eng::services
