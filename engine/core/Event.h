#pragma once
// A designer-bound event: a list of bindings, each naming an object, optionally a component type,
// an operation and an optional constant argument, plus listeners added from code.
//   "onClick": [ {"target": "Canvas", "component": "GameEngine", "op": "MenuToggle"} ]
//   "onValueChanged": [ {"target": "Canvas", "component": "Options", "op": "Vibration"} ]
// Invoke(arg) calls each binding with its constant argument when it has one, else with `arg`
// (the control's value), then each code listener. A binding without "component" sends the
// operation as a message to every component of the target.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace eng {

struct EventBinding {
  Ref<GameObject> target;
  std::string component;
  std::string op;
  bool hasArg = false;
  Value arg;
};

class Event {
 public:
  std::vector<EventBinding> bindings;

  using Listener = std::function<void(const Value&)>;
  // Returns an id for RemoveListener.
  int AddListener(Listener l);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }
  void Invoke(const Value& arg = {}) const;
  size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};

template <> struct Codec<Event> {
  static json Save(const Event& e, SaveContext& ctx);
  static void Load(Event& e, const json& j, LoadContext& ctx);
  static std::string Name() { return "event"; }
};

}  // namespace eng
