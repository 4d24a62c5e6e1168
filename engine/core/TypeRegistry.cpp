/*
 * Keeps the process-wide table of reflected types and moves their fields between live objects,
 * json and FieldValue. Registrations queue up during static initialisation and run in batches at
 * the next look-up that calls Init; each one creates a TypeInfo, which is then linked to its base
 * so that searches can walk up the chain. The struct helpers visit those fields through the stored
 * save, load, get and set functions, and every fault goes into a LoadContext or an error string.
 * The detail functions resolve references to live objects and carry them through json as slots in
 * a side list.
 */
#include "engine/core/TypeRegistry.h"

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
// The vector owns each TypeInfo through a unique_ptr, so the raw pointers in both maps, in base
// links and in callers' hands stay valid while the vector grows. The std::less<> comparator lets
// byName be searched with a string_view without building a string.
struct RegistryState {
  std::vector<std::function<void()>> queued;
  std::vector<std::unique_ptr<TypeInfo>> types;
  std::map<std::string, TypeInfo*, std::less<>> byName;
  std::unordered_map<std::type_index, TypeInfo*> byType;
  bool running = false;
};
// A function-local static is built on first use, so static initialisers in other source files can
// queue registrations whatever order they run in.
RegistryState& R() {
  static RegistryState s;
  return s;
}
// Types may register before their base does, so this pass can run repeatedly: it skips types
// already linked and leaves a link null while the base is still unregistered.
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
  // A registration function may itself look up a type, which calls Init again; the running flag
  // makes that inner call return at once instead of starting a nested pass.
  if (r.queued.empty() || r.running) return;
  r.running = true;
  while (!r.queued.empty()) {
    // The batch is moved out first because a running function may queue more, and growing the
    // vector being iterated would invalidate the loop. Late arrivals are picked up by the next
    // turn of the while loop.
    auto batch = std::move(r.queued);
    r.queued.clear();
    for (auto& fn : batch) fn();
  }
  // Needed even though Create links too: a builder sets baseType only after Create has returned,
  // so the last type registered would otherwise keep a null base.
  LinkBases();
  r.running = false;
}

// Returns the one entry for a C++ type. A repeated call reuses the same TypeInfo and index, so
// pointers handed out earlier stay good, and it empties fields and ops so the builder doesn't
// append duplicates.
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
  // Taken before the push, so types[i]->index == i: the first type gets 0, the second 1.
  raw->index = uint32_t(r.types.size());
  // A name clash is logged but not refused: the newer type takes over the name, while the earlier
  // one can still be found by its type.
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
// Unlike the two Find overloads this doesn't run Init, so it sees only types whose registration
// has already run.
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

// The walk starts at the most derived type, so a derived field hides a base field of the same
// name.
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
// Recursing into the base before the own fields gives root-first order. Hidden base fields are
// visited too; in SaveStruct the derived field writes the same key later, so its value is the one
// kept, in agreement with FindField.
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

// With file "a.scene", where ".speed" and reason "bad" the entry reads "a.scene: .speed: bad"; an
// empty where drops the middle part.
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
  t.ForEachField([&](const FieldInfo& f) {
    if (!f.runTime) j[f.name] = f.save(obj, ctx);
  });
  return j;
}

// Run-time fields are included here, unlike in SaveStruct, which is why SetStruct has to tolerate
// read-only members.
FieldValue GetStruct(const TypeInfo& t, const void* obj) {
  FieldValue v;
  v.kind = FieldValue::Kind::Struct;
  t.ForEachField([&](const FieldInfo& f) { v.fields.push_back({f.name, f.get(obj)}); });
  return v;
}

bool SetStruct(const TypeInfo& t, void* obj, const FieldValue& v, std::string& error) {
  if (v.kind != FieldValue::Kind::Struct) return error = "expected a " + t.name + ", got " + KindName(v), false;
  for (const NamedFieldValue& nf : v.fields) {
    const FieldInfo* f = t.FindField(nf.name);
    if (!f) return error = "unknown field '" + nf.name + "' of " + t.name, false;
    if (!f->set) continue;  // a struct read back and written whole carries its read-only members
    // Each nesting level puts its own field name in front, so a fault in x inside pose comes out
    // as ".pose: .x: " followed by the reason.
    if (!f->set(obj, nf.value, error)) return error = "." + nf.name + ": " + error, false;
  }
  return true;
}

// Driven by the keys in the json, so fields the file leaves out keep their current values. A bad
// key is recorded and skipped, letting one load report several faults.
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
    if (f->runTime) {
      ctx.Error("field '" + it.key() + "' of " + t.name + " is run-time state, not read from files");
      continue;
    }
    f->load(obj, it.value(), ctx);
  }
}

namespace detail {

// Accepts minN to maxN finite numbers: with 3 and 4, [1,2,3] gives n = 3 and [1,2] is refused. On
// false n is untouched, but out may already hold leading elements.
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
  // Just the exact Transform type takes this shortcut; a class derived from it goes on to the
  // component search.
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

// Run-time counterpart of ResolveRefTarget, starting from a live object. An object that already
// matches is returned as is; otherwise a component stands for its owner, so passing one component
// can satisfy a field that wants another on the same object.
Object* RefTargetOn(Object* o, std::type_index want, bool wantComponent, bool wantTransform,
                    bool (*matches)(Object*), std::string& error) {
  if (!o) return error = "expected an object, got None", nullptr;
  if (matches(o)) return o;
  GameObject* go = dynamic_cast<GameObject*>(o);
  if (auto* c = dynamic_cast<Component*>(o)) go = c->gameObject();
  if (!go) return error = "not an object of the scene", nullptr;
  if (want == typeid(GameObject) || want == typeid(Object)) return go;
  if (wantTransform && want == typeid(Transform)) return go->transform();
  if (wantComponent)
    for (auto& c : go->components())
      if (matches(c.get())) return c.get();
  const TypeInfo* wantInfo = TypeRegistry::Find(want);
  error = "'" + go->name + "' has no " + (wantInfo ? wantInfo->name : std::string("component of the wanted type"));
  return nullptr;
}

bool SetFloats(const FieldValue& x, float* out, size_t minN, size_t maxN, size_t& n, const char* what,
               std::string& error) {
  if (x.kind != FieldValue::Kind::Floats || x.floats.size() < minN || x.floats.size() > maxN) {
    error = std::string("expected ") + what + ", got " + KindName(x);
    return false;
  }
  for (size_t k = 0; k < x.floats.size(); ++k) {
    if (!std::isfinite(x.floats[k])) return error = std::string("expected finite numbers in ") + what, false;
    out[k] = x.floats[k];
  }
  n = x.floats.size();
  return true;
}

// References travel through the json form as {"$ref": slot} in a side list of live objects.
FieldValue FieldValueFromJson(const json& j, const std::vector<Ref<Object>>& refs) {
  FieldValue v;
  using K = FieldValue::Kind;
  switch (j.type()) {
    case json::value_t::boolean: return FieldValue::OfBool(j.get<bool>());
    case json::value_t::number_integer: return FieldValue::OfInt(j.get<long long>());
    case json::value_t::number_unsigned: return FieldValue::OfInt(static_cast<long long>(j.get<unsigned long long>()));
    case json::value_t::number_float: return FieldValue::OfFloat(j.get<double>());
    case json::value_t::string: return FieldValue::OfString(j.get<std::string>());
    case json::value_t::array: {
      // One to four numbers become Floats, so [1,2,3] is read as a vector; an empty array, five
      // numbers or mixed elements become a List.
      bool allNumbers = !j.empty() && j.size() <= 4;
      for (const json& e : j) allNumbers = allNumbers && e.is_number();
      if (allNumbers) {
        v.kind = K::Floats;
        for (const json& e : j) v.floats.push_back(e.get<float>());
        return v;
      }
      v.kind = K::List;
      for (const json& e : j) v.items.push_back(FieldValueFromJson(e, refs));
      return v;
    }
    case json::value_t::object: {
      // The lone "$ref" key with an unsigned slot is what marks a reference; any other object is a
      // Struct. A slot past the end of refs gives a null reference.
      if (j.size() == 1 && j.contains("$ref") && j["$ref"].is_number_unsigned()) {
        size_t slot = j["$ref"].get<size_t>();
        return FieldValue::OfRef(slot < refs.size() ? refs[slot].get() : nullptr);
      }
      v.kind = K::Struct;
      for (auto it = j.begin(); it != j.end(); ++it) v.fields.push_back({it.key(), FieldValueFromJson(it.value(), refs)});
      return v;
    }
    default: return v;
  }
}

bool FieldValueToJson(const FieldValue& v, json& j, std::vector<Ref<Object>>& refs, std::string& error) {
  using K = FieldValue::Kind;
  switch (v.kind) {
    case K::None: j = nullptr; return true;
    case K::Bool: j = v.b; return true;
    case K::Int:
      // Non-negative whole numbers go back as unsigned, as the json reader gave them (a live
      // asset id is read only as unsigned); both count as whole numbers to every codec.
      if (v.i >= 0) j = static_cast<unsigned long long>(v.i);
      else j = v.i;
      return true;
    case K::Float: j = v.f; return true;
    case K::String: j = v.s; return true;
    case K::Floats:
      j = json::array();
      for (float f : v.floats) j.push_back(f);
      return true;
    case K::Ref:
      if (!v.ref) {
        j = nullptr;
        return true;
      }
      refs.push_back(v.ref);
      // The slot is a size_t, so json stores it as unsigned, which the readers of "$ref" insist
      // on. The first reference gets slot 0, and an object met twice gets two slots.
      j = json{{"$ref", refs.size() - 1}};
      return true;
    case K::List:
      j = json::array();
      for (const FieldValue& e : v.items) {
        json je;
        if (!FieldValueToJson(e, je, refs, error)) return false;
        j.push_back(std::move(je));
      }
      return true;
    case K::Struct:
      j = json::object();
      for (const NamedFieldValue& f : v.fields)
        if (!FieldValueToJson(f.value, j[f.name], refs, error)) return false;
      return true;
  }
  error = "cannot be written";
  return false;
}

// The lambda captures refs by reference, so the list must outlive the returned context. Slots are
// valid only together with that same list.
SaveContext RefCollectingSave(std::vector<Ref<Object>>& refs) {
  SaveContext ctx;
  ctx.nameObject = [&refs](const Object* o) -> json {
    refs.emplace_back(const_cast<Object*>(o));
    return json{{"$ref", refs.size() - 1}};
  };
  return ctx;
}

LoadContext RefResolvingLoad(const std::vector<Ref<Object>>& refs) {
  LoadContext ctx;
  ctx.resolveObject = [&refs](const json& r) -> GameObject* {
    if (!r.is_object() || !r.contains("$ref") || !r["$ref"].is_number_unsigned()) return nullptr;
    size_t slot = r["$ref"].get<size_t>();
    Object* o = slot < refs.size() ? refs[slot].get() : nullptr;
    // A slot may hold an object or one of its components; both resolve to the GameObject, and
    // ResolveRefTarget then picks the component the field wants. A null result is reported there
    // as a reference that points nowhere.
    if (auto* g = dynamic_cast<GameObject*>(o)) return g;
    if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    return nullptr;
  };
  return ctx;
}

}  // namespace detail


}  // namespace eng
