/*
 * Converts field values to json and back for files and copies, and to FieldValue and back for
 * typed access at run time. Load reports a bad value through ctx.Error and carries on, while Set
 * returns false and fills error. Numbers, strings and bools are checked before they are stored, so
 * a refused value leaves the field untouched. Lists pass each element on to the codec of its type.
 * References are not resolved during Load but queued in ctx.deferred, so a loaded Ref stays null
 * until that queue has run.
 */
#pragma once
// Codecs for the field types the engine knows: json for files and copies, FieldValue for typed
// access at run time (Get and Set; Set refuses a value of the wrong kind and leaves the field as it
// was). Included by TypeRegistry.h.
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
// Has to accept null: Codec<Ref<T>>::Save passes the target of an empty reference straight in.
json NameRefTarget(const Object* o, SaveContext& ctx);
// n receives how many numbers were read. The Color and Quat codecs need it to tell the form with
// three numbers from the one with four.
bool ReadFloats(const json& j, float* out, size_t minN, size_t maxN, size_t& n);
// The object a reference of the wanted type takes when it is pointed at `o` (an object or one of
// its components): the object itself, its transform, or its first component of the type. Null,
// with the reason, when there is none.
Object* RefTargetOn(Object* o, std::type_index want, bool wantComponent, bool wantTransform,
                    bool (*matches)(Object*), std::string& error);
// Counterpart of ReadFloats for FieldValue; what carries the text of the expected form, such as
// [x, y].
bool SetFloats(const FieldValue& x, float* out, size_t minN, size_t maxN, size_t& n, const char* what,
               std::string& error);
}  // namespace detail

// A whole number that fits T: an integer in T's range, or a float without a fraction inside it.
// The JSON library's own get<int>() cuts 4294967301 to 5 and leaves 1e30 undefined.
template <class T>
  requires std::integral<T>
bool WholeNumber(const json& j, T& out) {
  using L = std::numeric_limits<T>;
  // Tested first because is_number_integer() is true for unsigned numbers as well, and a value
  // above the int64_t maximum would not survive being read as int64_t. With T = uint8_t, 255
  // passes and 256 is refused.
  if (j.is_number_unsigned()) {
    const uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(L::max())) return false;
    out = static_cast<T>(u);
    return true;
  }
  if (j.is_number_integer()) {
    const int64_t i = j.get<int64_t>();
    // The upper bound is compared as uint64_t so that it also holds for a 64-bit unsigned T.
    // Without the i > 0 test a negative number would turn into a huge unsigned one there. For an
    // unsigned T the lower bound is 0, so -1 is refused.
    if (i < static_cast<int64_t>(L::min()) || (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(L::max())))
      return false;
    out = static_cast<T>(i);
    return true;
  }
  if (j.is_number_float()) {
    // top is one past the largest T, 2147483648 for a 32-bit int. A power of two is exact in a
    // double, while the maximum of a 64-bit type would be rounded, so the bound is this power and
    // is exclusive.
    const double d = j.get<double>(), top = std::ldexp(1.0, L::digits);
    // The range test is negated so that NaN, which fails every comparison, is refused too. 3.0
    // passes and gives 3; 2.5 differs from its truncated value and is refused.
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
  // Negated for the same reason as in WholeNumber: NaN must fail. For a float 1e39 is refused,
  // being above the maximum of about 3.4e38; a double takes it.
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
template <class T, class E> FieldValue Codec<T, E>::Get(const T& v) { return GetStruct(TypeRegistry::Get<T>(), &v); }
template <class T, class E> bool Codec<T, E>::Set(T& v, const FieldValue& x, std::string& error) {
  return SetStruct(TypeRegistry::Get<T>(), &v, x, error);
}

template <> struct Codec<bool> {
  static json Save(bool v, SaveContext&) { return v; }
  static void Load(bool& v, const json& j, LoadContext& ctx) {
    if (j.is_boolean()) v = j.get<bool>();
    else ctx.Error("expected true or false, got " + JsonKind(j));
  }
  static FieldValue Get(bool v) { return FieldValue::OfBool(v); }
  static bool Set(bool& v, const FieldValue& x, std::string& error) {
    // The comma expression stores the message and then yields false; the other Set methods use the
    // same form. Numbers do not pass as bools, so an Int of 1 is refused.
    if (x.kind != FieldValue::Kind::Bool) return error = "expected True or False, got " + KindName(x), false;
    v = x.b;
    return true;
  }
  static std::string Name() { return "bool"; }
};

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool>)
struct Codec<T> {
  static json Save(T v, SaveContext&) { return v; }
  static void Load(T& v, const json& j, LoadContext& ctx) {
    // WholeNumber writes v only when it succeeds, so after an error the field still has its
    // earlier value.
    if (WholeNumber(j, v)) return;
    if (j.is_number()) ctx.Error("expected a whole number from " + std::to_string(std::numeric_limits<T>::min()) +
                                 " to " + std::to_string(std::numeric_limits<T>::max()) + ", got " + j.dump());
    else ctx.Error("expected a whole number, got " + JsonKind(j));
  }
  static FieldValue Get(T v) { return FieldValue::OfInt(static_cast<long long>(v)); }
  static bool Set(T& v, const FieldValue& x, std::string& error) {
    // A Float counts as whole when it has no fraction and its size is below 9e18, just inside the
    // range of long long, so the conversion keeps its value. 4.0 is taken as 4, while 4.5 is
    // refused.
    const bool whole = x.kind == FieldValue::Kind::Int ||
                       (x.kind == FieldValue::Kind::Float && std::fabs(x.f) < 9e18 && x.f == std::trunc(x.f));
    const long long n = x.kind == FieldValue::Kind::Int ? x.i : static_cast<long long>(x.f);
    // Negative numbers are decided by the lower bound alone; the n > 0 test keeps them out of the
    // unsigned comparison. For an int8_t, 127 passes and 128 is refused.
    if (!whole || n < static_cast<long long>(std::numeric_limits<T>::lowest()) ||
        (n > 0 && static_cast<unsigned long long>(n) > static_cast<unsigned long long>(std::numeric_limits<T>::max())))
      return error = "expected a whole number, got " + KindName(x), false;
    v = static_cast<T>(n);
    return true;
  }
  // Integers of any width or sign share this name, so it does not tell their range.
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
  static FieldValue Get(T v) { return FieldValue::OfFloat(v); }
  static bool Set(T& v, const FieldValue& x, std::string& error) {
    // The value is tested after narrowing to T, so a number that is finite as a double but not as
    // a float is refused instead of being stored as infinity.
    if (!x.numeric() || !std::isfinite(static_cast<T>(x.number())))
      return error = "expected a finite number, got " + KindName(x), false;
    v = static_cast<T>(x.number());
    return true;
  }
  static std::string Name() { return "float"; }
};

template <class T>
  requires std::is_enum_v<T>
struct Codec<T> {
  // Enums are stored as their number, so renumbering the enumerators changes what existing files
  // mean.
  static json Save(T v, SaveContext&) { return static_cast<int>(v); }
  static void Load(T& v, const json& j, LoadContext& ctx) {
    int n = 0;
    // Stricter than the integer codec: is_number_integer() keeps floats out, so 2.0 is refused
    // here although WholeNumber alone would take it.
    if (j.is_number_integer() && WholeNumber(j, n)) v = static_cast<T>(n);
    else ctx.Error("expected a whole number (enum), got " + (j.is_number() ? j.dump() : JsonKind(j)));
  }
  static FieldValue Get(T v) { return FieldValue::OfInt(static_cast<int>(v)); }
  static bool Set(T& v, const FieldValue& x, std::string& error) {
    if (x.kind != FieldValue::Kind::Int) return error = "expected a whole number (enum), got " + KindName(x), false;
    v = static_cast<T>(x.i);
    return true;
  }
  static std::string Name() { return "enum"; }
};

template <> struct Codec<std::string> {
  static json Save(const std::string& v, SaveContext&) { return v; }
  static void Load(std::string& v, const json& j, LoadContext& ctx) {
    if (j.is_string()) v = j.get<std::string>();
    else ctx.Error("expected a string, got " + JsonKind(j));
  }
  static FieldValue Get(const std::string& v) { return FieldValue::OfString(v); }
  static bool Set(std::string& v, const FieldValue& x, std::string& error) {
    if (x.kind != FieldValue::Kind::String) return error = "expected a string, got " + KindName(x), false;
    v = x.s;
    return true;
  }
  static std::string Name() { return "string"; }
};

// SAVE is a braced list inside parentheses, which keep its commas from splitting the macro
// arguments; it initialises both the json array and the float vector. ASSIGN runs with v, f and n
// in scope, and only after the numbers were read, so a failure leaves v alone. The last slot of f
// starts at 1 for forms that give three numbers.
#define ENG_FLOAT_TUPLE_CODEC(TYPE, NAME, MINN, MAXN, SAVE, ASSIGN)                   \
  template <> struct Codec<TYPE> {                                                      \
    static json Save(const TYPE& v, SaveContext&) { return json SAVE; }                 \
    static FieldValue Get(const TYPE& v) { return FieldValue::OfFloats(std::vector<float> SAVE); } \
    static bool Set(TYPE& v, const FieldValue& x, std::string& error) {                 \
      float f[4] = {0, 0, 0, 1};                                                        \
      size_t n = 0;                                                                     \
      if (!detail::SetFloats(x, f, MINN, MAXN, n, NAME, error)) return false;           \
      ASSIGN;                                                                           \
      return true;                                                                      \
    }                                                                                   \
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
// Color and Quat accept three or four numbers but save four. A Quat written as [0, 90, 0] is
// therefore read as Euler degrees and saved again as [x, y, z, w], and a Color without alpha is
// saved with alpha 1.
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
    // Cleared before any check, so null, the wrong kind of json or a target that is not found
    // leaves the reference empty and not on its old object.
    v.reset();
    if (j.is_null()) return;
    if (!j.is_string() && !j.is_object()) {
      ctx.Error("expected a reference (path string or {\"path\":...}), got " + JsonKind(j));
      return;
    }
    // The target may come later in the same load, so finding it has to wait. The queued lambda
    // holds the address of this field and a reference to ctx: the field must not move, and ctx
    // must stay alive, until the queue has run.
    Ref<T>* slot = &v;
    // ctx.where has moved on by the time the lambda runs. This copy puts the path of the field
    // back for error messages, and the lambda restores the outer value when it is finished.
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
  static FieldValue Get(const Ref<T>& v) { return FieldValue::OfRef(v.get()); }
  static bool Set(Ref<T>& v, const FieldValue& x, std::string& error) {
    // None and a Ref value without a target both clear the field and count as success.
    if (x.kind == FieldValue::Kind::None || (x.kind == FieldValue::Kind::Ref && !x.ref)) {
      v.reset();
      return true;
    }
    if (x.kind != FieldValue::Kind::Ref) return error = "expected an object or None, got " + KindName(x), false;
    Object* o = detail::RefTargetOn(x.ref.get(), typeid(T), std::is_base_of_v<Component, T>,
                                    std::is_base_of_v<Transform, T>,
                                    [](Object* c) { return dynamic_cast<T*>(c) != nullptr; }, error);
    // A dynamic_cast of null gives null, so the one test below also covers a failed RefTargetOn,
    // which has put its reason in error. v keeps its old target then.
    T* t = dynamic_cast<T*>(o);
    if (!t) return false;
    v = Ref<T>(t);
    return true;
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
    // Because of the clear, the elements start from their defaults and not from old contents, and
    // an element that fails to load keeps what its own codec leaves there.
    v.resize(j.size());
    std::string outer = ctx.where;
    for (size_t i = 0; i < j.size(); ++i) {
      // Errors name the element: the second entry of a field at wheels is reported as wheels[1].
      ctx.where = outer + "[" + std::to_string(i) + "]";
      // std::vector<bool> has no real bool elements to bind a reference to, so the value goes
      // through a local.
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
  static FieldValue Get(const std::vector<T>& v) {
    FieldValue x;
    x.kind = FieldValue::Kind::List;
    x.items.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      if constexpr (std::is_same_v<T, bool>) x.items.push_back(FieldValue::OfBool(v[i]));
      else x.items.push_back(detail::GetValue<T>(v[i]));
    }
    return x;
  }
  static bool Set(std::vector<T>& v, const FieldValue& x, std::string& error) {
    if (x.kind != FieldValue::Kind::List) return error = "expected a list, got " + KindName(x), false;
    // Filled on the side and moved in at the end, so one bad element leaves the whole old list in
    // place.
    std::vector<T> out(x.items.size());
    for (size_t i = 0; i < x.items.size(); ++i) {
      bool ok;
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        ok = Codec<bool>::Set(b, x.items[i], error);
        out[i] = b;
      } else {
        ok = detail::SetValue<T>(out[i], x.items[i], error);
      }
      // Nested lists add their prefixes from the inside out: element 0 of list 2 gives "[2]: [0]:
      // " and then the reason.
      if (!ok) return error = "[" + std::to_string(i) + "]: " + error, false;
    }
    v = std::move(out);
    return true;
  }
  // Names nest as the types do: a vector of vectors of float gives list<list<float>>.
  static std::string Name() { return "list<" + Codec<T>::Name() + ">"; }
};

}  // namespace eng
