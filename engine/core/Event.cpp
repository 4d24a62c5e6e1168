/*
 * Fires designer-bound events and moves their bindings to and from JSON. Load turns each list
 * entry into a binding and checks its names against the type registry, while object arguments wait
 * in the load context to be resolved later. Invoke looks up component and operation afresh on
 * every call, so no lookup is cached. Problems are reported one binding at a time, and the
 * remaining bindings still get their turn.
 */
#include "engine/core/Event.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace eng {

void Event::Invoke(const Value& arg) const {
  // The bindings are copied first, and the listeners are fired from a copy the Signal makes
  // before any binding runs: a handler may change the bindings (a panel rebinding its buttons),
  // or destroy the object that owns this event (a scene change outside a frame completes inside
  // the call), and then nothing of it may be read.
  std::vector<EventBinding> bs = bindings;
  const Signal<const Value&> ls = listeners;
  for (const EventBinding& b : bs) {
    // A target that is null when its turn comes is skipped without a log, unlike a missing
    // component or operation.
    GameObject* go = b.target.get();
    if (!go) continue;
    const Value& a = b.hasArg ? b.arg : arg;
    if (b.component.empty()) {
      go->SendMessage(b.op, a);
      continue;
    }
    Component* c = go->GetComponentByTypeName(b.component);
    if (!c) {
      Debug::LogError("Event: '", go->name, "' has no component ", b.component);
      continue;
    }
    const OpInfo* op = c->type()->FindOp(b.op);
    if (!op) {
      Debug::LogError("Event: ", b.component, " has no operation ", b.op);
      continue;
    }
    op->invoke(c, a);
  }
  ls(arg);
}

json Codec<Event>::Save(const Event& e, SaveContext& ctx) {
  json a = json::array();
  for (const EventBinding& b : e.bindings) {
    json j = {{"target", Codec<Ref<GameObject>>::Save(b.target, ctx)}, {"op", b.op}};
    if (!b.component.empty()) j["component"] = b.component;
    if (b.hasArg) {
      // Object references are saved through NameRefTarget; an empty Value writes no "arg" key.
      std::visit(
          [&](auto&& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Ref<Object>>) j["arg"] = detail::NameRefTarget(v.get(), ctx);
            else if constexpr (!std::is_same_v<V, std::monostate>) j["arg"] = v;
          },
          b.arg.v);
    }
    a.push_back(std::move(j));
  }
  return a;
}

void Codec<Event>::Load(Event& e, const json& j, LoadContext& ctx) {
  e.bindings.clear();
  if (!j.is_array()) {
    ctx.Error("expected a list of {\"target\", \"component\", \"op\", \"arg\"} bindings, got " + JsonKind(j));
    return;
  }
  // Sized once, before the loop, because deferred callbacks keep pointers to these elements.
  // Growing the vector or replacing its contents before they have run would leave those pointers
  // dangling.
  e.bindings.resize(j.size());
  std::string outer = ctx.where;
  for (size_t i = 0; i < j.size(); ++i) {
    const json& b = j[i];
    ctx.where = outer + "[" + std::to_string(i) + "]";
    EventBinding& out = e.bindings[i];
    if (!b.is_object() || !b.contains("target") || !b.contains("op") || !b["op"].is_string()) {
      ctx.Error("a binding needs \"target\" and \"op\"");
      // The refused entry stays as a default binding, so later entries keep their index in error
      // messages.
      continue;
    }
    out.op = b["op"].get<std::string>();
    if (b.contains("component")) {
      if (!b["component"].is_string()) ctx.Error("component: expected a type name");
      else {
        out.component = b["component"].get<std::string>();
        const TypeInfo* t = TypeRegistry::Find(out.component);
        if (!t) ctx.Error("unknown component type '" + out.component + "'");
        else if (!t->FindOp(out.op)) ctx.Error(out.component + " has no operation '" + out.op + "'");
      }
    }
    if (b.contains("arg")) {
      const json& a = b["arg"];
      // Set before the value is known, since a reference argument is filled in only when its
      // deferred callback runs.
      out.hasArg = true;
      if (a.is_boolean()) out.arg = Value(a.get<bool>());
      else if (int n = 0; a.is_number_integer() && WholeNumber(a, n)) out.arg = Value(n);
      else if (float f = 0; a.is_number() && FiniteNumber(a, f)) out.arg = Value(f);
      else if (a.is_number()) ctx.Error("arg: number " + a.dump() + " is out of range");
      else if (a.is_string()) out.arg = Value(a.get<std::string>());
      else if (a.is_object()) {
        // An object reference argument.
        EventBinding* slot = &out;
        // Copied so that the callback does not depend on the parsed JSON outliving Load.
        json aj = a;
        ctx.deferred.push_back([slot, aj, &ctx] {
          if (GameObject* g = ctx.resolveObject ? ctx.resolveObject(aj) : nullptr) slot->arg = Value(static_cast<Object*>(g));
          else ctx.Error("arg: reference points nowhere: " + aj.dump());
        });
      } else ctx.Error("arg: expected a number, true/false, a string or a reference");
    }
    Codec<Ref<GameObject>>::Load(out.target, b["target"], ctx);
  }
  ctx.where = outer;
}

}  // namespace eng
