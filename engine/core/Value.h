#pragma once
// The one-argument payload of named messages, Invoke-by-name, UI event bindings and start-by-name.
#include <string>
#include <variant>

#include "engine/core/Object.h"

namespace eng {

struct Value {
  using Storage = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>>;
  Storage v;

  Value() = default;
  Value(bool b) : v(b) {}
  Value(int i) : v(i) {}
  Value(float f) : v(f) {}
  Value(double d) : v(static_cast<float>(d)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(Object* o) : v(Ref<Object>(o)) {}
  Value(Ref<Object> o) : v(o) {}

  bool isNone() const { return std::holds_alternative<std::monostate>(v); }
  // Lenient conversions: numbers convert between each other (float to int truncates), a string
  // that holds a number converts too; anything else gives the zero value.
  int AsInt() const;
  float AsFloat() const;
  bool AsBool() const;
  std::string AsString() const;
  Object* AsObject() const;
};

}  // namespace eng
