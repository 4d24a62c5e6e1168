#pragma once
// The one way code listens for something happening: a list of handlers, each added with
// Subscribe (which returns an id for Unsubscribe) and called in order when the signal fires.
//   signal.Subscribe([](const std::string& unit, const AdInfo& info) { ... });
// Designer-bound events (eng::Event, bound in scene files) call their code listeners through
// one of these; SDK callbacks and the truck's spawn announcements are signals of their own.
// Handlers may subscribe or unsubscribe others while the signal fires, and may even destroy the
// signal's owner: firing walks a copy of the list made first. Main thread.
#include <functional>
#include <utility>
#include <vector>

namespace eng {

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
  bool empty() const { return handlers_.empty(); }
  void operator()(A... args) const {
    if (handlers_.empty()) return;  // most fire with no one listening: no copy
    auto copy = handlers_;
    for (auto& [id, h] : copy)
      if (h) h(args...);
  }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int lastId_ = 0;
};

}  // namespace eng
