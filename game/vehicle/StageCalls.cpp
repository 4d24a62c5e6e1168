/*
 * Reaches components of other subsystems by registered type, operation and field names, so callers
 * need none of their headers. Lookups that fail come back as false or null instead of stopping the
 * game.
 */
#include "game/vehicle/StageCalls.h"

#include <set>
#include <string>

#include "engine/core/Log.h"
#include "game/common/Tags.h"

using namespace eng;

namespace game::vehicle {

namespace {
void WarnOnce(const std::string& what) {
  // Kept for the whole run and shared by all callers; insert reports true only for a text not seen
  // before.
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
  const FieldInfo* f = c && c->type() ? c->type()->FindField(field) : nullptr;
  if (!f) return false;
  // A field of another kind also reads as false; nothing is converted.
  const FieldValue v = f->get(c);
  return v.kind == FieldValue::Kind::Bool && v.b;
}

bool WriteBoolField(Component* c, std::string_view field, bool v) {
  const FieldInfo* f = c && c->type() ? c->type()->FindField(field) : nullptr;
  std::string error;
  // Each test guards the next one. The error text is dropped, so a caller learns only that the
  // write failed.
  return f && f->writable() && f->set(c, FieldValue::OfBool(v), error);
}

}  // namespace game::vehicle
