#include "engine/core/TypeRegistry.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
struct RegistryState {
  std::vector<std::function<void()>> queued;
  std::vector<std::unique_ptr<TypeInfo>> types;
  std::map<std::string, TypeInfo*, std::less<>> byName;
  std::unordered_map<std::type_index, TypeInfo*> byType;
  bool running = false;
};
RegistryState& R() {
  static RegistryState s;
  return s;
}
void LinkBases() {
  for (auto& t : R().types)
    if (t->baseType != typeid(void) && !t->base) {
      auto it = R().byType.find(t->baseType);
      if (it != R().byType.end() && it->second != t.get()) t->base = it->second;
    }
}
}  // namespace

void TypeRegistry::Queue(std::function<void()> fn) { R().queued.push_back(std::move(fn)); }

void TypeRegistry::Init() {
  RegistryState& r = R();
  if (r.queued.empty() || r.running) return;
  r.running = true;
  while (!r.queued.empty()) {
    auto batch = std::move(r.queued);
    r.queued.clear();
    for (auto& fn : batch) fn();
  }
  LinkBases();
  r.running = false;
}

TypeInfo& TypeRegistry::Create(std::string name, std::type_index t) {
  RegistryState& r = R();
  if (auto it = r.byType.find(t); it != r.byType.end()) {
    // A bare entry made before the real registration ran: take the real name and fields.
    TypeInfo* info = it->second;
    r.byName.erase(info->name);
    info->name = name;
    info->fields.clear();
    info->ops.clear();
    r.byName[name] = info;
    return *info;
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->type = t;
  TypeInfo* raw = info.get();
  raw->index = uint32_t(r.types.size());
  if (r.byName.count(raw->name)) Debug::LogError("Type registered twice under the name ", raw->name);
  r.byName[raw->name] = raw;
  r.byType[t] = raw;
  r.types.push_back(std::move(info));
  LinkBases();
  return *raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  Init();
  auto it = R().byName.find(name);
  return it == R().byName.end() ? nullptr : it->second;
}
const TypeInfo* TypeRegistry::Find(std::type_index t) {
  Init();
  auto it = R().byType.find(t);
  return it == R().byType.end() ? nullptr : it->second;
}
TypeInfo* TypeRegistry::FindMutable(std::type_index t) {
  auto it = R().byType.find(t);
  return it == R().byType.end() ? nullptr : it->second;
}
std::vector<const TypeInfo*> TypeRegistry::All() {
  Init();
  std::vector<const TypeInfo*> out;
  for (auto& t : R().types) out.push_back(t.get());
  return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}
const OpInfo* TypeInfo::FindOp(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const auto& o : t->ops)
      if (o.name == n) return &o;
  return nullptr;
}
void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& f) const {
  if (base) base->ForEachField(f);
  for (const auto& fi : fields) f(fi);
}
bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// ---- codec helpers -----------------------------------------------------------------------------
std::string JsonKind(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "a whole number";
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "a list of " + std::to_string(j.size());
    case json::value_t::object: return "an object";
    default: return "something else";
  }
}

void LoadContext::Error(const std::string& reason) {
  std::string place = where.empty() ? "" : where + ": ";
  errors.push_back(file + ": " + place + reason);
}

void LoadContext::RunDeferred() {
  // Deferred work may queue more (references inside struct lists).
  while (!deferred.empty()) {
    auto batch = std::move(deferred);
    deferred.clear();
    for (auto& d : batch) d();
  }
}

json SaveStruct(const TypeInfo& t, const void* obj, SaveContext& ctx) {
  json j = json::object();
  t.ForEachField([&](const FieldInfo& f) { j[f.name] = f.save(obj, ctx); });
  return j;
}

void LoadStruct(const TypeInfo& t, void* obj, const json& j, LoadContext& ctx) {
  if (!j.is_object()) {
    ctx.Error("expected an object of type " + t.name + ", got " + JsonKind(j));
    return;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldInfo* f = t.FindField(it.key());
    if (!f) {
      ctx.Error("unknown field '" + it.key() + "' of " + t.name);
      continue;
    }
    f->load(obj, it.value(), ctx);
  }
}

namespace detail {

bool ReadFloats(const json& j, float* out, size_t minN, size_t maxN, size_t& n) {
  if (!j.is_array() || j.size() < minN || j.size() > maxN) return false;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!FiniteNumber(j[i], out[i])) return false;
  }
  n = j.size();
  return true;
}

Object* ResolveRefTarget(const json& j, LoadContext& ctx, std::type_index want, bool wantComponent,
                         bool wantTransform, bool (*matches)(Object*)) {
  GameObject* go = ctx.resolveObject ? ctx.resolveObject(j) : nullptr;
  if (!go) {
    ctx.Error("reference points nowhere: " + j.dump());
    return nullptr;
  }
  if (want == typeid(GameObject) || want == typeid(Object)) return go;
  if (wantTransform && want == typeid(Transform)) return go->transform();
  if (!wantComponent) return go;
  // A named component type wins; else the first component of the wanted type.
  if (j.is_object() && j.contains("component") && j["component"].is_string()) {
    if (Component* c = go->GetComponentByTypeName(j["component"].get<std::string>())) return c;
    ctx.Error("reference " + j.dump() + ": object has no component " + j["component"].get<std::string>());
    return nullptr;
  }
  const TypeInfo* wantInfo = TypeRegistry::Find(want);
  for (auto& c : go->components())
    if (matches(c.get())) return c.get();
  ctx.Error("reference " + j.dump() + ": object '" + go->name + "' has no " +
            (wantInfo ? wantInfo->name : std::string("component of the wanted type")));
  return nullptr;
}

json NameRefTarget(const Object* o, SaveContext& ctx) {
  if (!o) return nullptr;
  if (ctx.nameObject) return ctx.nameObject(o);
  return nullptr;
}

}  // namespace detail

ENG_REGISTER(Transform) {}

}  // namespace eng
