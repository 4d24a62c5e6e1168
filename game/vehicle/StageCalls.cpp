#include "game/vehicle/StageCalls.h"

#include <set>
#include <string>

#include "engine/core/Log.h"
#include "game/common/Tags.h"

using namespace eng;

namespace game::vehicle {

namespace {
void WarnOnce(const std::string& what) {
  static std::set<std::string> said;
  if (said.insert(what).second) Debug::LogWarning(what);
}
}  // namespace

bool CallOp(Component* c, std::string_view op, const Value& arg) {
  if (!c || !c->type()) return false;
  const OpInfo* o = c->type()->FindOp(op);
  if (!o) {
    WarnOnce(c->type()->name + " has no operation " + std::string(op));
    return false;
  }
  o->invoke(c, arg);
  return true;
}

Component* FindComponent(GameObject* go, std::string_view type) {
  return go ? go->GetComponentByTypeName(type) : nullptr;
}

bool CallStageController(std::string_view op) {
  GameObject* canvas = GameObject::Find(names::Canvas);
  Component* ge = FindComponent(canvas, "GameEngine");
  if (!ge) {
    // Rare (a failure), so said every time: a test level without a stage controller.
    Debug::LogWarning("No GameEngine on \"Canvas\" for ", op);
    return false;
  }
  return CallOp(ge, op);
}

bool ReadBoolField(Component* c, std::string_view field) {
  if (!c || !c->type()) return false;
  bool found = false, value = false;
  c->type()->ForEachField([&](const FieldInfo& f) {
    if (found || f.name != field) return;
    SaveContext ctx;
    ctx.nameObject = [](const Object*) { return json(); };
    json j = f.save(c, ctx);
    if (j.is_boolean()) {
      found = true;
      value = j.get<bool>();
    }
  });
  return value;
}

bool WriteBoolField(Component* c, std::string_view field, bool v) {
  if (!c || !c->type()) return false;
  bool done = false;
  c->type()->ForEachField([&](const FieldInfo& f) {
    if (done || f.name != field) return;
    LoadContext ctx;
    f.load(c, json(v), ctx);
    done = ctx.errors.empty();
  });
  return done;
}

}  // namespace game::vehicle
