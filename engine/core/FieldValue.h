#pragma once
// A field's value as the registry hands it out and takes it back at run time (the runner's get and
// set, tools, tests): typed, with no file format in between. Numbers keep their kind (a whole
// number field gives Int), vectors, colours and rotations are Floats ((x, y, z), (r, g, b, a),
// quaternions as (x, y, z, w)), references are Ref (null Ref for None), lists and registered
// structs nest.
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace eng {

struct NamedFieldValue;

struct FieldValue {
  enum class Kind { None, Bool, Int, Float, String, Floats, Ref, List, Struct };
  Kind kind = Kind::None;
  bool b = false;
  long long i = 0;
  double f = 0;
  std::string s;
  std::vector<float> floats;
  Ref<Object> ref;
  std::vector<FieldValue> items;
  std::vector<NamedFieldValue> fields;

  static FieldValue OfBool(bool v);
  static FieldValue OfInt(long long v);
  static FieldValue OfFloat(double v);
  static FieldValue OfString(std::string v);
  static FieldValue OfFloats(std::vector<float> v);
  static FieldValue OfRef(Object* o);

  bool numeric() const { return kind == Kind::Int || kind == Kind::Float; }
  double number() const { return kind == Kind::Int ? static_cast<double>(i) : f; }
  const FieldValue* Field(std::string_view name) const;
};

struct NamedFieldValue {
  std::string name;
  FieldValue value;
};

// What a value of this kind is called in messages ("a whole number", "a list of 3").
std::string KindName(const FieldValue& v);

}  // namespace eng
