/*
 * Builds tagged values and reads them back by field name or as message text. Each factory sets the
 * kind and the one member that goes with it, leaving the rest at their defaults. Lists and structs
 * have no factory here, so their kind and contents are set directly.
 */
#include "engine/core/FieldValue.h"

namespace eng {

FieldValue FieldValue::OfBool(bool v) {
  FieldValue x;
  x.kind = Kind::Bool;
  x.b = v;
  return x;
}
FieldValue FieldValue::OfInt(long long v) {
  FieldValue x;
  x.kind = Kind::Int;
  x.i = v;
  return x;
}
FieldValue FieldValue::OfFloat(double v) {
  FieldValue x;
  x.kind = Kind::Float;
  x.f = v;
  return x;
}
FieldValue FieldValue::OfString(std::string v) {
  FieldValue x;
  x.kind = Kind::String;
  x.s = std::move(v);
  return x;
}
FieldValue FieldValue::OfFloats(std::vector<float> v) {
  FieldValue x;
  x.kind = Kind::Floats;
  x.floats = std::move(v);
  return x;
}
FieldValue FieldValue::OfRef(Object* o) {
  FieldValue x;
  x.kind = Kind::Ref;
  x.ref = Ref<Object>(o);
  return x;
}

// Linear search; the first match wins. The pointer leads into `fields`, so it lasts only until
// that vector changes or this value goes away.
const FieldValue* FieldValue::Field(std::string_view name) const {
  for (const NamedFieldValue& f : fields)
    if (f.name == name) return &f.value;
  return nullptr;
}

std::string KindName(const FieldValue& v) {
  using K = FieldValue::Kind;
  switch (v.kind) {
    case K::None: return "None";
    case K::Bool: return "True/False";
    case K::Int: return "a whole number";
    case K::Float: return "a number";
    case K::String: return "a string";
    case K::Floats: return "a vector of " + std::to_string(v.floats.size());
    case K::Ref: return "an object";
    case K::List: return "a list of " + std::to_string(v.items.size());
    case K::Struct: return "a struct";
  }
  return "something else";
}

}  // namespace eng
