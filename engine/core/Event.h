#pragma once
// A designer-bound event: a list of bindings, each naming an object, optionally a component type,
// an operation and an optional constant argument, plus listeners added from code (a Signal:
// `button->onClick.listeners.Subscribe([](const Value&) { ... })`).
//   "onClick": [ {"target": "Canvas", "component": "GameEngine", "op": "MenuToggle"} ]
//   "onValueChanged": [ {"target": "Canvas", "component": "Options", "op": "Vibration"} ]
// Invoke(arg) calls each binding with its constant argument when it has one, else with `arg`
// (the control's value), then each code listener. A binding without "component" sends the
// operation as a message to every component of the target.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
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

  // Code listeners, called after the bindings with the invoke argument. Not in files, and not
  // copied with the object (a copy's listeners are its own).
  Signal<const Value&> listeners;

  void Invoke(const Value& arg = {}) const;
};

template <> struct Codec<Event> {
  static json Save(const Event& e, SaveContext& ctx);
  static void Load(Event& e, const json& j, LoadContext& ctx);
  static std::string Name() { return "event"; }
};

}  // namespace eng
