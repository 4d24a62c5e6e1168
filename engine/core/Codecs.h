#pragma once
// Json codecs for the field types the engine knows. Included by TypeRegistry.h.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

namespace eng {

namespace detail {
// Out of line so this header needs no complete GameObject.
Object* ResolveRefTarget(const json& j, LoadContext& ctx, std::type_index want, bool wantComponent,
                         bool wantTransform, bool (*matches)(Object*));
json NameRefTarget(const Object* o, SaveContext& ctx);
bool ReadFloats(const json& j, float* out, size_t minN, size_t maxN, size_t& n);
}  // namespace detail

// A whole number that fits T: an integer in T's range, or a float without a fraction inside it.
// The JSON library's own get<int>() cuts 4294967301 to 5 and leaves 1e30 undefined.
template <class T>
  requires std::integral<T>
bool WholeNumber(const json& j, T& out) {
  using L = std::numeric_limits<T>;
  if (j.is_number_unsigned()) {
    const uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(L::max())) return false;
    out = static_cast<T>(u);
    return true;
  }
  if (j.is_number_integer()) {
    const int64_t i = j.get<int64_t>();
    if (i < static_cast<int64_t>(L::min()) || (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(L::max())))
      return false;
    out = static_cast<T>(i);
    return true;
  }
  if (j.is_number_float()) {
    const double d = j.get<double>(), top = std::ldexp(1.0, L::digits);
    if (!(d >= (L::is_signed ? -top : 0.0) && d < top) || d != std::trunc(d)) return false;
    out = static_cast<T>(d);
    return true;
  }
  return false;
}
// A number that a float (or double) holds without turning into infinity.
template <class T>
  requires std::floating_point<T>
bool FiniteNumber(const json& j, T& out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max()))) return false;
  out = static_cast<T>(d);
  return true;
}

// Registered structs (and anything without its own codec) go through the registry.
template <class T, class E> json Codec<T, E>::Save(const T& v, SaveContext& ctx) {
  return SaveStruct(TypeRegistry::Get<T>(), &v, ctx);
}
template <class T, class E> void Codec<T, E>::Load(T& v, const json& j, LoadContext& ctx) {
  LoadStruct(TypeRegistry::Get<T>(), &v, j, ctx);
}
template <class T, class E> std::string Codec<T, E>::Name() { return TypeRegistry::Get<T>().name; }

template <> struct Codec<bool> {
  static json Save(bool v, SaveContext&) { return v; }
  static void Load(bool& v, const json& j, LoadContext& ctx) {
    if (j.is_boolean()) v = j.get<bool>();
    else ctx.Error("expected true or false, got " + JsonKind(j));
  }
  static std::string Name() { return "bool"; }
};

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool>)
struct Codec<T> {
  static json Save(T v, SaveContext&) { return v; }
  static void Load(T& v, const json& j, LoadContext& ctx) {
    if (WholeNumber(j, v)) return;
    if (j.is_number()) ctx.Error("expected a whole number from " + std::to_string(std::numeric_limits<T>::min()) +
                                 " to " + std::to_string(std::numeric_limits<T>::max()) + ", got " + j.dump());
    else ctx.Error("expected a whole number, got " + JsonKind(j));
  }
  static std::string Name() { return "int"; }
};

template <class T>
  requires std::floating_point<T>
struct Codec<T> {
  static json Save(T v, SaveContext&) { return v; }
  static void Load(T& v, const json& j, LoadContext& ctx) {
    if (FiniteNumber(j, v)) return;
    if (j.is_number()) ctx.Error("number " + j.dump() + " is out of range");
    else ctx.Error("expected a number, got " + JsonKind(j));
  }
  static std::string Name() { return "float"; }
};

template <class T>
  requires std::is_enum_v<T>
struct Codec<T> {
  static json Save(T v, SaveContext&) { return static_cast<int>(v); }
  static void Load(T& v, const json& j, LoadContext& ctx) {
    int n = 0;
    if (j.is_number_integer() && WholeNumber(j, n)) v = static_cast<T>(n);
    else ctx.Error("expected a whole number (enum), got " + (j.is_number() ? j.dump() : JsonKind(j)));
  }
  static std::string Name() { return "enum"; }
};

template <> struct Codec<std::string> {
  static json Save(const std::string& v, SaveContext&) { return v; }
  static void Load(std::string& v, const json& j, LoadContext& ctx) {
    if (j.is_string()) v = j.get<std::string>();
    else ctx.Error("expected a string, got " + JsonKind(j));
  }
  static std::string Name() { return "string"; }
};

#define ENG_FLOAT_TUPLE_CODEC(TYPE, NAME, MINN, MAXN, SAVE, ASSIGN)                   \
  template <> struct Codec<TYPE> {                                                      \
    static json Save(const TYPE& v, SaveContext&) { return json SAVE; }                 \
    static void Load(TYPE& v, const json& j, LoadContext& ctx) {                        \
      float f[4] = {0, 0, 0, 1};                                                        \
      size_t n = 0;                                                                     \
      if (!detail::ReadFloats(j, f, MINN, MAXN, n)) {                                   \
        ctx.Error("expected " NAME ", got " + JsonKind(j));                             \
        return;                                                                         \
      }                                                                                 \
      ASSIGN;                                                                           \
    }                                                                                   \
    static std::string Name() { return #TYPE; }                                         \
  };
ENG_FLOAT_TUPLE_CODEC(Vec2, "[x, y]", 2, 2, ({v.x, v.y}), (v = Vec2{f[0], f[1]}))
ENG_FLOAT_TUPLE_CODEC(Vec3, "[x, y, z]", 3, 3, ({v.x, v.y, v.z}), (v = Vec3{f[0], f[1], f[2]}))
ENG_FLOAT_TUPLE_CODEC(Vec4, "[x, y, z, w]", 4, 4, ({v.x, v.y, v.z, v.w}),
                      (v = Vec4{f[0], f[1], f[2], f[3]}))
// Colours: [r, g, b] or [r, g, b, a], components 0..1.
ENG_FLOAT_TUPLE_CODEC(Color, "[r, g, b(, a)]", 3, 4, ({v.r, v.g, v.b, v.a}),
                      (v = Color{f[0], f[1], f[2], n == 4 ? f[3] : 1.f}))
// Rotations: Euler degrees [x, y, z] (what designers write) or a quaternion [x, y, z, w].
ENG_FLOAT_TUPLE_CODEC(Quat, "Euler degrees [x, y, z] or [x, y, z, w]", 3, 4,
                      ({v.x, v.y, v.z, v.w}),
                      (v = n == 3 ? Quat::Euler(f[0], f[1], f[2]) : Quat{f[0], f[1], f[2], f[3]}.normalized()))
#undef ENG_FLOAT_TUPLE_CODEC

// References: null, "path/to/object", {"path": "...", "component": "Type"} or {"id": n}.
template <class T> struct Codec<Ref<T>> {
  static json Save(const Ref<T>& v, SaveContext& ctx) { return detail::NameRefTarget(v.get(), ctx); }
  static void Load(Ref<T>& v, const json& j, LoadContext& ctx) {
    v.reset();
    if (j.is_null()) return;
    if (!j.is_string() && !j.is_object()) {
      ctx.Error("expected a reference (path string or {\"path\":...}), got " + JsonKind(j));
      return;
    }
    Ref<T>* slot = &v;
    std::string where = ctx.where;
    ctx.deferred.push_back([slot, j, where, &ctx] {
      std::string outer = ctx.where;
      ctx.where = where;
      Object* o = detail::ResolveRefTarget(j, ctx, typeid(T), std::is_base_of_v<Component, T>,
                                           std::is_base_of_v<Transform, T>,
                                           [](Object* c) { return dynamic_cast<T*>(c) != nullptr; });
      if (o) {
        if (T* t = dynamic_cast<T*>(o)) *slot = Ref<T>(t);
        else ctx.Error("reference " + j.dump() + " is not a " + Codec<Ref<T>>::Name());
      }
      ctx.where = outer;
    });
  }
  static std::string Name() { return "Ref"; }
};

template <class T> struct Codec<std::vector<T>> {
  static json Save(const std::vector<T>& v, SaveContext& ctx) {
    json a = json::array();
    for (const auto& e : v) a.push_back(Codec<T>::Save(e, ctx));
    return a;
  }
  static void Load(std::vector<T>& v, const json& j, LoadContext& ctx) {
    if (!j.is_array()) {
      ctx.Error("expected a list, got " + JsonKind(j));
      return;
    }
    // Size first: deferred reference assignments keep pointers into the elements.
    v.clear();
    v.resize(j.size());
    std::string outer = ctx.where;
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.where = outer + "[" + std::to_string(i) + "]";
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        Codec<bool>::Load(b, j[i], ctx);
        v[i] = b;
      } else {
        Codec<T>::Load(v[i], j[i], ctx);
      }
    }
    ctx.where = outer;
  }
  static std::string Name() { return "list<" + Codec<T>::Name() + ">"; }
};

}  // namespace eng
