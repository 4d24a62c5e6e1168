/*
 * Reads a variant payload as the type the caller asks for. Each accessor probes the stored
 * alternative with get_if, starting with its own type, and falls through to a zero, empty or null
 * result, so a type mismatch does not throw.
 */
#include "engine/core/Value.h"

#include <cstdlib>

#include "engine/core/Log.h"

namespace eng {

int Value::AsInt() const {
  if (auto p = std::get_if<int>(&v)) return *p;
  if (auto p = std::get_if<float>(&v)) return static_cast<int>(*p);
  if (auto p = std::get_if<bool>(&v)) return *p ? 1 : 0;
  // Parsing stops at the first character that cannot continue an integer: "3.7" gives 3, "abc"
  // gives 0.
  if (auto p = std::get_if<std::string>(&v)) return std::atoi(p->c_str());
  return 0;
}
float Value::AsFloat() const {
  if (auto p = std::get_if<float>(&v)) return *p;
  if (auto p = std::get_if<int>(&v)) return static_cast<float>(*p);
  if (auto p = std::get_if<bool>(&v)) return *p ? 1.f : 0.f;
  if (auto p = std::get_if<std::string>(&v)) return std::strtof(p->c_str(), nullptr);
  return 0.f;
}
bool Value::AsBool() const {
  if (auto p = std::get_if<bool>(&v)) return *p;
  if (auto p = std::get_if<int>(&v)) return *p != 0;
  if (auto p = std::get_if<float>(&v)) return *p != 0.f;
  // Exact matches only: "TRUE" and "2" read as false, although AsInt turns "2" into 2.
  if (auto p = std::get_if<std::string>(&v)) return *p == "True" || *p == "true" || *p == "1";
  return false;
}
std::string Value::AsString() const {
  if (auto p = std::get_if<std::string>(&v)) return *p;
  if (auto p = std::get_if<int>(&v)) return ToString(*p);
  if (auto p = std::get_if<float>(&v)) return ToString(*p);
  if (auto p = std::get_if<bool>(&v)) return ToString(*p);
  return {};
}
Object* Value::AsObject() const {
  if (auto p = std::get_if<Ref<Object>>(&v)) return p->get();
  return nullptr;
}

}  // namespace eng
