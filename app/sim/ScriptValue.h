#pragma once
// The runner's script text: a line split into tokens, and the values a script writes and prints.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FieldValue.h"

namespace eng {
class GameObject;
class Object;
}

namespace sim {

struct Token {
  std::string text;
  bool quoted = false;  // the whole token was one "..." string
};

// Splits a line into tokens. "..." groups (with \" and \\), (...) groups a vector, a '#' at the
// start of the line or followed by a space starts a comment (so "#Tag" paths stay paths).
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error);
// Tokens [from, to) joined by single spaces.
std::string Join(const std::vector<Token>& t, size_t from, size_t to);

// A value as a field gives it or the script writes it. Beyond a field's kinds, a script writes
// bare words (a path where an object is wanted) and `absent` (a store key that is not there).
struct SimValue : eng::FieldValue {
  enum class Extra { Plain, Word, Absent } extra = Extra::Plain;

  SimValue() = default;
  SimValue(eng::FieldValue v) : eng::FieldValue(std::move(v)) {}
  bool word() const { return extra == Extra::Word; }
  // A path as the script gave it: a bare word or a quoted string.
  bool pathLike() const { return word() || (extra == Extra::Plain && kind == Kind::String); }
};

// Numbers: whole numbers that fit an int are Int, the rest Float. False for anything that is not a
// number, for infinity and NaN, and for a number beyond a float's range.
bool ParseNumber(std::string_view s, SimValue& out);
// A number the token writes that no float can hold ("1e39", alone or in a vector), or "".
std::string NumberBeyondFloat(const Token& t);
// Numbers, True/False, "strings", (x, y, z), None, absent; anything else is a bare word.
bool ParseLiteral(const Token& t, SimValue& out, std::string& error);

// "a/b/c" of an object from its root.
std::string ObjectPath(const eng::GameObject* go);
// The object a reference names: the object itself or a component's object.
eng::GameObject* OwnerOf(eng::Object* o);
// How get, watch and failed expects print a value.
std::string Format(const SimValue& v);

bool IsCompareOp(const Token& t);

}  // namespace sim
