#pragma once
// The one reflection registry. Every component, struct and asset class registers once, next to
// its class, with ENG_REGISTER(T) { r.field(...).op(...); }. Scene and prefab files, Instantiate,
// UI event bindings, named messages, Invoke, start-by-name, scene-check and the headless runner all
// read fields and operations from here; there is no second list anywhere.
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/FieldValue.h"
#include "engine/core/Value.h"

namespace eng {

using json = nlohmann::json;
class GameObject;
class Routine;
struct LoadContext;
struct SaveContext;

struct FieldInfo {
  std::string name;
  std::string typeName;
  // Run-time only (a wheel's slip, a look's last hit, a transform's world pose): reached through
  // `get` (and `set` when it has one), but neither saved nor copied with the object nor read from
  // files.
  bool runTime = false;
  std::function<json(const void* obj, SaveContext& ctx)> save;
  // Reads the json into the field; records type faults in ctx (never throws).
  std::function<void(void* obj, const json& j, LoadContext& ctx)> load;
  // Typed access at run time. `set` is null for a read-only field; it says why it refused in
  // `error` and leaves the field as it was.
  bool writable() const { return static_cast<bool>(set); }
  std::function<FieldValue(const void* obj)> get;
  std::function<bool(void* obj, const FieldValue& v, std::string& error)> set;
};

enum class ArgKind { None, Bool, Int, Float, String, Object };

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  bool routine = false;
  // Calls the operation (a routine operation is started on the component).
  std::function<void(Component*, const Value&)> invoke;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::type_index baseType = typeid(void);
  const TypeInfo* base = nullptr;
  bool isComponent = false;
  bool isTransform = false;
  uint32_t index = 0;  // dense, in registration order: a key for per-type tables
  uint32_t callbackMask = 0;
  std::function<std::unique_ptr<Component>()> createComponent;
  // For plain structs and assets: construct a default instance.
  std::function<std::shared_ptr<void>()> createObject;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;

  const FieldInfo* FindField(std::string_view n) const;
  const OpInfo* FindOp(std::string_view n) const;
  // Base class fields first.
  void ForEachField(const std::function<void(const FieldInfo&)>& f) const;
  bool IsA(const TypeInfo& other) const;
};

class TypeRegistry {
 public:
  static const TypeInfo* Find(std::string_view name);
  static const TypeInfo* Find(std::type_index t);
  template <class T> static const TypeInfo& Get();
  static std::vector<const TypeInfo*> All();
  // Runs registrations that static initialisers queued. Called by every look-up.
  static void Init();

  // internals
  static void Queue(std::function<void()> fn);
  static TypeInfo& Create(std::string name, std::type_index t);
  static TypeInfo* FindMutable(std::type_index t);
};

// ---- value codecs ------------------------------------------------------------------------------
// Codec<T> converts a field of type T to and from json. Specialise it for your own value types
// (assets loaded by name, curves). Registered structs use their registry fields.
template <class T, class Enable = void> struct Codec {
  static json Save(const T& v, SaveContext& ctx);
  static void Load(T& v, const json& j, LoadContext& ctx);
  static FieldValue Get(const T& v);
  static bool Set(T& v, const FieldValue& x, std::string& error);
  static std::string Name();
};

struct LoadContext {
  std::string file;
  std::string where;  // place inside the file, for messages
  std::vector<std::string> errors;
  // Finds the object a reference names: a path string, {"path": ...} or {"id": n}.
  std::function<GameObject*(const json& ref)> resolveObject;
  // Reference assignments wait until every object of the file exists.
  std::vector<std::function<void()>> deferred;
  void Error(const std::string& reason);
  void RunDeferred();
};

struct SaveContext {
  // Gives the json that names an object (local id inside a copied hierarchy, else a live handle).
  std::function<json(const Object* o)> nameObject;
};

// Helpers used by the codecs.
json SaveStruct(const TypeInfo& t, const void* obj, SaveContext& ctx);
void LoadStruct(const TypeInfo& t, void* obj, const json& j, LoadContext& ctx);
FieldValue GetStruct(const TypeInfo& t, const void* obj);
// Sets the fields the value names; the others stay.
bool SetStruct(const TypeInfo& t, void* obj, const FieldValue& v, std::string& error);
std::string JsonKind(const json& j);

namespace detail {
// Typed access for a codec that only speaks json (assets named by their file, events, curves):
// the value goes through the codec's json form, with references carried as live objects.
FieldValue FieldValueFromJson(const json& j, const std::vector<Ref<Object>>& refs);
bool FieldValueToJson(const FieldValue& v, json& j, std::vector<Ref<Object>>& refs, std::string& error);
SaveContext RefCollectingSave(std::vector<Ref<Object>>& refs);
LoadContext RefResolvingLoad(const std::vector<Ref<Object>>& refs);

template <class C, class F>
concept TypedCodec = requires(const F& v, F& w, const FieldValue& x, std::string& e) {
  { C::Get(v) } -> std::same_as<FieldValue>;
  { C::Set(w, x, e) } -> std::same_as<bool>;
};

template <class F> FieldValue GetValue(const F& v) {
  using C = Codec<F>;
  if constexpr (TypedCodec<C, F>) {
    return C::Get(v);
  } else {
    std::vector<Ref<Object>> refs;
    SaveContext ctx = RefCollectingSave(refs);
    return FieldValueFromJson(C::Save(v, ctx), refs);
  }
}

template <class F> bool SetValue(F& v, const FieldValue& x, std::string& error) {
  using C = Codec<F>;
  if constexpr (TypedCodec<C, F>) {
    return C::Set(v, x, error);
  } else {
    std::vector<Ref<Object>> refs;
    json j;
    if (!FieldValueToJson(x, j, refs, error)) return false;
    LoadContext ctx = RefResolvingLoad(refs);
    F candidate = v;
    C::Load(candidate, j, ctx);
    ctx.RunDeferred();
    if (!ctx.errors.empty()) {
      error = ctx.errors.front();
      return false;
    }
    v = std::move(candidate);
    return true;
  }
}
}  // namespace detail

// ---- builder -----------------------------------------------------------------------------------
template <class T> class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class B> TypeBuilder& base() {
    info_.baseType = typeid(B);
    return *this;
  }

  template <class F> TypeBuilder& field(std::string name, F T::*member) {
    FieldInfo f;
    f.name = name;
    f.typeName = Codec<F>::Name();
    f.save = [member](const void* obj, SaveContext& ctx) {
      return Codec<F>::Save(static_cast<const T*>(obj)->*member, ctx);
    };
    f.load = [member, name](void* obj, const json& j, LoadContext& ctx) {
      std::string outer = ctx.where;
      ctx.where += "." + name;
      Codec<F>::Load(static_cast<T*>(obj)->*member, j, ctx);
      ctx.where = outer;
    };
    f.get = [member](const void* obj) { return detail::GetValue(static_cast<const T*>(obj)->*member); };
    f.set = [member](void* obj, const FieldValue& v, std::string& error) {
      return detail::SetValue(static_cast<T*>(obj)->*member, v, error);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A field declared in a base class that is not registered on its own (an interface a lower
  // folder owns, whose data the class shows under its own name).
  template <class F, class B>
    requires(std::is_base_of_v<B, T> && !std::is_same_v<B, T>)
  TypeBuilder& field(std::string name, F B::*member) {
    return field(std::move(name), static_cast<F T::*>(member));
  }

  // Run-time state worth reading (tests, the runner) that no designer sets: read-only, not in
  // files, not copied.
  template <class F> TypeBuilder& state(std::string name, F T::*member) {
    field(std::move(name), member);
    FieldInfo& f = info_.fields.back();
    f.runTime = true;
    f.set = nullptr;
    return *this;
  }
  template <class F, class B>
    requires(std::is_base_of_v<B, T> && !std::is_same_v<B, T>)
  TypeBuilder& state(std::string name, F B::*member) {
    return state(std::move(name), static_cast<F T::*>(member));
  }

  // A value the class computes or keeps behind calls (a transform's world position): typed
  // access through the getter and, unless it is null, the setter; never in files.
  template <class V> TypeBuilder& accessor(std::string name, V (*getter)(const T&), void (*setter)(T&, V)) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = Codec<V>::Name();
    f.runTime = true;
    f.save = [](const void*, SaveContext&) { return json(); };
    f.load = [](void*, const json&, LoadContext& ctx) { ctx.Error("run-time value, not read from files"); };
    f.get = [getter](const void* obj) { return Codec<V>::Get(getter(*static_cast<const T*>(obj))); };
    if (setter)
      f.set = [setter](void* obj, const FieldValue& x, std::string& error) {
        V v{};
        if (!Codec<V>::Set(v, x, error)) return false;
        setter(*static_cast<T*>(obj), v);
        return true;
      };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // Operations. Argument kinds follow the member function's parameter.
  template <class R> TypeBuilder& op(std::string name, R (T::*fn)()) {
    return add(std::move(name), ArgKind::None, [fn](T* t, const Value&) { return (t->*fn)(); });
  }
  template <class R> TypeBuilder& op(std::string name, R (T::*fn)(int)) {
    return add(std::move(name), ArgKind::Int, [fn](T* t, const Value& v) { return (t->*fn)(v.AsInt()); });
  }
  template <class R> TypeBuilder& op(std::string name, R (T::*fn)(float)) {
    return add(std::move(name), ArgKind::Float,
               [fn](T* t, const Value& v) { return (t->*fn)(v.AsFloat()); });
  }
  template <class R> TypeBuilder& op(std::string name, R (T::*fn)(bool)) {
    return add(std::move(name), ArgKind::Bool,
               [fn](T* t, const Value& v) { return (t->*fn)(v.AsBool()); });
  }
  template <class R> TypeBuilder& op(std::string name, R (T::*fn)(std::string)) {
    return add(std::move(name), ArgKind::String,
               [fn](T* t, const Value& v) { return (t->*fn)(v.AsString()); });
  }
  template <class R> TypeBuilder& op(std::string name, R (T::*fn)(const std::string&)) {
    return add(std::move(name), ArgKind::String,
               [fn](T* t, const Value& v) { return (t->*fn)(v.AsString()); });
  }
  template <class R> TypeBuilder& op(std::string name, R (T::*fn)(GameObject*)) {
    return add(std::move(name), ArgKind::Object, [fn](T* t, const Value& v) {
      // GameObject is incomplete here; naming it through T defers the cast to instantiation
      // (clang checks a non-dependent cast at once, gcc waits).
      using G = std::conditional_t<true, GameObject, T>;
      return (t->*fn)(dynamic_cast<G*>(v.AsObject()));
    });
  }

 private:
  template <class F> TypeBuilder& add(std::string name, ArgKind kind, F call);
  TypeInfo& info_;
};

namespace detail {
template <class T> constexpr uint32_t CallbackMaskOf() {
  uint32_t m = 0;
  if constexpr (std::is_base_of_v<Component, T>) {
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= callbacks::kUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
      m |= callbacks::kLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
      m |= callbacks::kFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnWillRenderObject), void (Component::*)()>)
      m |= callbacks::kWillRender;
    if constexpr (!std::is_same_v<decltype(&T::OnAnimatorIK), void (Component::*)(int)>)
      m |= callbacks::kAnimatorIK;
    using PE = void (Component::*)(const PointerEventData&);
    if constexpr (!std::is_same_v<decltype(&T::OnPointerDown), PE> ||
                  !std::is_same_v<decltype(&T::OnPointerUp), PE> ||
                  !std::is_same_v<decltype(&T::OnPointerClick), PE> ||
                  !std::is_same_v<decltype(&T::OnDrag), PE> || !std::is_same_v<decltype(&T::OnEndDrag), PE>)
      m |= callbacks::kPointer;
  }
  return m;
}
void StartRoutineOp(Component* c, Routine&& r);
void ReportUnregistered(const char* typeName);

template <class T> TypeInfo& Describe(std::string name) {
  TypeInfo& info = TypeRegistry::Create(std::move(name), typeid(T));
  if constexpr (std::is_base_of_v<Component, T>) {
    info.isComponent = true;
    info.isTransform = std::is_base_of_v<Transform, T>;
    info.callbackMask = CallbackMaskOf<T>();
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
  } else if constexpr (std::is_default_constructible_v<T>) {
    info.createObject = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
  }
  return info;
}

template <class T> struct AutoRegister {
  AutoRegister(const char* name, void (*fn)(TypeBuilder<T>&)) {
    TypeRegistry::Queue([name, fn] {
      TypeBuilder<T> b(Describe<T>(name));
      fn(b);
    });
  }
};
}  // namespace detail

// A component class defined elsewhere but never registered (tests) gets a bare entry.
template <class T> const TypeInfo& TypeRegistry::Get() {
  Init();
  if (const TypeInfo* t = Find(typeid(T))) return *t;
  return detail::Describe<T>(typeid(T).name());
}

template <class T>
template <class F>
TypeBuilder<T>& TypeBuilder<T>::add(std::string name, ArgKind kind, F call) {
  OpInfo o;
  o.name = std::move(name);
  o.arg = kind;
  using R = decltype(call(static_cast<T*>(nullptr), Value{}));
  o.routine = std::is_same_v<R, Routine>;
  o.invoke = [call](Component* c, const Value& v) {
    T* t = static_cast<T*>(c);
    if constexpr (std::is_same_v<R, Routine>)
      detail::StartRoutineOp(c, call(t, v));
    else
      call(t, v);
  };
  info_.ops.push_back(std::move(o));
  return *this;
}

}  // namespace eng

// Registers class T under its own name. Usage, in T's .cpp:
//   ENG_REGISTER(GearScript) { r.field("gearSlider", &GearScript::gearSlider).op("Shift", &GearScript::Shift); }
#define ENG_REGISTER(T) ENG_REGISTER_AS(T, #T)
#define ENG_REGISTER_AS(T, NAME)                                                         \
  static void eng_register_##T(::eng::TypeBuilder<T>& r);                                \
  [[maybe_unused]] static ::eng::detail::AutoRegister<T> eng_autoreg_##T(NAME, &eng_register_##T); \
  static void eng_register_##T([[maybe_unused]] ::eng::TypeBuilder<T>& r)

#include "engine/core/Codecs.h"
