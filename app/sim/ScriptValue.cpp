/*
 * Turns script text into tokens and values, and values back into text. Tokenize splits a line and
 * marks which tokens were wholly quoted; ParseLiteral, NumberBeyondFloat and IsCompareOp rely on
 * that mark to leave quoted text as plain text. ParseLiteral uses ParseNumber for single numbers
 * and for the parts of a vector. Format goes the other way and names object references by the path
 * that ObjectPath builds.
 */
#include "app/sim/ScriptValue.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace sim {

using Kind = eng::FieldValue::Kind;

// Appends to `out`, which must come in empty, since the comment rule uses it to recognise the
// start of a line. `"Main Truck":Body.pos (1, 2)` gives two tokens, `Main Truck:Body.pos` and `(1,
// 2)`. On an error the tokens read so far stay in `out`.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
  size_t i = 0;
  const size_t n = line.size();
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < n) {
    while (i < n && space(line[i])) ++i;
    if (i >= n) break;
    // At the start of a line any # opens a comment; later it must stand alone, so `#3` can still
    // be part of a path or value.
    if (line[i] == '#' && (out.empty() || i + 1 >= n || space(line[i + 1]))) break;
    Token t;
    bool sawQuote = false, sawOther = false;
    while (i < n && !space(line[i])) {
      char c = line[i];
      if (c == '"') {
        sawQuote = true;
        ++i;
        bool closed = false;
        while (i < n) {
          // Inside quotes a backslash makes the next character literal, which is how a quote or a
          // backslash gets into the text. No other escapes exist: \n gives the letter n.
          if (line[i] == '\\' && i + 1 < n) {
            t.text += line[i + 1];
            i += 2;
          } else if (line[i] == '"') {
            ++i;
            closed = true;
            break;
          } else {
            t.text += line[i++];
          }
        }
        if (!closed) {
          error = "unclosed quote";
          return false;
        }
      } else if (c == '(') {
        sawOther = true;
        // Copies through the first ')' with the spaces in between, so a vector stays one token.
        // Parentheses do not nest.
        size_t close = line.find(')', i);
        if (close == std::string_view::npos) {
          error = "unclosed '('";
          return false;
        }
        t.text.append(line.substr(i, close + 1 - i));
        i = close + 1;
      } else {
        sawOther = true;
        t.text += c;
        ++i;
      }
    }
    // Only a token made entirely of quoted parts counts as quoted; one with a bare part, such as a
    // quoted path followed by :Body.pos, does not. An empty pair of quotes still yields a token.
    t.quoted = sawQuote && !sawOther;
    out.push_back(std::move(t));
  }
  return true;
}

// Joins tokens from `from` up to but not including `to`. Several spaces between words come back as
// one, so a name that really holds two in a row must be quoted.
std::string Join(const std::vector<Token>& t, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < t.size(); ++i) {
    if (i > from) s += ' ';
    s += t[i].text;
  }
  return s;
}

namespace {
// Judging by the first character keeps words such as inf and nan, which strtod would accept, from
// being read as numbers.
bool LooksNumeric(std::string_view s) {
  if (s.empty()) return false;
  const char c = s[0];
  return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
}
std::string Trim(std::string s) {
  // For an all-blank string the search finds nothing and this erases everything; the next line
  // then adds 1 to npos, which wraps to 0, and erases an already empty string.
  s.erase(0, s.find_first_not_of(" \t"));
  s.erase(s.find_last_not_of(" \t") + 1);
  return s;
}
}  // namespace

// Decides between Int and Float by spelling: 5 is an Int, 5.0 and 5e0 are Floats, and 3000000000
// is too big for an int and falls through to Float. `out` is left alone on failure.
bool ParseNumber(std::string_view s, SimValue& out) {
  if (!LooksNumeric(s)) return false;
  // from_chars does not accept a leading plus, so it is removed first.
  std::string str(s[0] == '+' ? s.substr(1) : s);
  const bool isFloat = str.find_first_of(".eE") != std::string::npos;
  if (!isFloat) {
    long long v = 0;
    auto r = std::from_chars(str.data(), str.data() + str.size(), v);
    if (r.ec == std::errc() && r.ptr == str.data() + str.size() && v >= INT_MIN && v <= INT_MAX) {
      out = SimValue(eng::FieldValue::OfInt(v));
      return true;
    }
  }
  char* end = nullptr;
  const double d = std::strtod(str.c_str(), &end);
  // Every field and argument is at most a float: a number past its range would be infinity there.
  if (end != str.c_str() + str.size() || !std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
  out = SimValue(eng::FieldValue::OfFloat(d));
  return true;
}

// strtod reads "1e39" as a finite double, so without this check it would become infinity on its
// way into a field, although "inf" itself is refused.
std::string NumberBeyondFloat(const Token& t) {
  if (t.quoted) return "";
  std::string_view s = t.text;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  size_t from = 0;
  while (from <= s.size()) {
    // When no comma is left, the part runs to the end, and the step past it ends the loop. For
    // `(1, 1e39, 2)` the second part, "1e39", is returned.
    const size_t comma = std::min(s.find(',', from), s.size());
    const std::string part = Trim(std::string(s.substr(from, comma - from)));
    if (LooksNumeric(part)) {
      char* end = nullptr;
      const double d = std::strtod(part.c_str(), &end);
      if (end == part.c_str() + part.size() && std::isfinite(d) && std::fabs(d) > FLT_MAX) return part;
    }
    from = comma + 1;
  }
  return "";
}

// The tests run from most to least specific, and quoting wins: `"5"` is a String and 5 an Int.
// Only a malformed vector is an error; any other unknown text becomes a Word with its spelling
// kept, and the caller decides whether that will do.
bool ParseLiteral(const Token& t, SimValue& out, std::string& error) {
  out = SimValue{};
  if (t.quoted) {
    out = SimValue(eng::FieldValue::OfString(t.text));
    return true;
  }
  const std::string& s = t.text;
  if (s == "True" || s == "true") {
    out = SimValue(eng::FieldValue::OfBool(true));
  } else if (s == "False" || s == "false") {
    out = SimValue(eng::FieldValue::OfBool(false));
  } else if (s == "None") {
    out.kind = Kind::None;
  } else if (s == "absent") {
    out.extra = SimValue::Extra::Absent;
  } else if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    std::vector<float> v;
    std::stringstream ss(s.substr(1, s.size() - 2));
    std::string part;
    while (std::getline(ss, part, ',')) {
      part = Trim(part);
      SimValue n;
      if (!ParseNumber(part, n)) {
        error = "bad vector " + s + ": '" + part + "' is not a number";
        return false;
      }
      v.push_back(static_cast<float>(n.number()));
    }
    // An empty pair of parentheses ends up here with no numbers and is refused by the same count.
    if (v.size() < 2 || v.size() > 4) {
      error = "bad vector " + s + ": expected 2 to 4 numbers";
      return false;
    }
    out = SimValue(eng::FieldValue::OfFloats(std::move(v)));
  } else if (!ParseNumber(s, out)) {
    out = SimValue{};
    out.extra = SimValue::Extra::Word;
    out.s = s;
  }
  return true;
}

// Climbs from the object to its root and puts each parent's name in front, for example
// "Truck/Axle/Wheel". `go` must not be null.
std::string ObjectPath(const eng::GameObject* go) {
  std::string p = go->name;
  for (eng::Transform* t = go->transform()->parent(); t; t = t->parent()) p = t->gameObject()->name + "/" + p;
  return p;
}

// Gives the object itself or the one a component sits on. Null and any other kind of engine object
// give null, which Format prints as None.
eng::GameObject* OwnerOf(eng::Object* o) {
  if (!o) return nullptr;
  if (auto g = dynamic_cast<eng::GameObject*>(o)) return g;
  if (auto c = dynamic_cast<eng::Component*>(o)) return c->gameObject();
  return nullptr;
}

namespace {
// Shortest round-trip form; -0 reads as 0 (an Euler angle of -0 is no news to anyone).
std::string FormatFloat(double v) { return eng::ToString(v == 0 ? 0.f : static_cast<float>(v)); }
}  // namespace

// The `extra` states are tested first, because an absent value or a word is not described by its
// kind. Lists and structs call Format again for each element, so nesting prints to any depth.
std::string Format(const SimValue& v) {
  if (v.extra == SimValue::Extra::Absent) return "absent";
  if (v.extra == SimValue::Extra::Word) return v.s;
  switch (v.kind) {
    case Kind::None: return "None";
    case Kind::Bool: return eng::ToString(v.b);
    case Kind::Int: return std::to_string(v.i);
    case Kind::Float: return FormatFloat(v.f);
    case Kind::String: {
      // Quotes and backslashes are escaped so that Tokenize reads the printed text back as the
      // same string.
      std::string s = "\"";
      for (char c : v.s) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
      }
      return s + "\"";
    }
    case Kind::Floats: {
      std::string s = "(";
      for (size_t i = 0; i < v.floats.size(); ++i) s += (i ? ", " : "") + FormatFloat(v.floats[i]);
      return s + ")";
    }
    case Kind::Ref: {
      eng::GameObject* g = OwnerOf(v.ref.get());
      return g ? ObjectPath(g) : "None";
    }
    case Kind::List: {
      std::string s = "[";
      for (size_t i = 0; i < v.items.size(); ++i) s += (i ? ", " : "") + Format(SimValue(v.items[i]));
      return s + "]";
    }
    case Kind::Struct: {
      std::string s = "{";
      for (size_t i = 0; i < v.fields.size(); ++i)
        s += (i ? ", " : "") + v.fields[i].name + ": " + Format(SimValue(v.fields[i].value));
      return s + "}";
    }
  }
  return "?";
}

// The whole token must match, so `<=5` written without a space is not an operator, and a quoted
// "<" stays a value that expect can compare with.
bool IsCompareOp(const Token& t) {
  if (t.quoted) return false;
  for (const char* o : {"==", "!=", "<=", ">=", "<", ">", "~="})
    if (t.text == o) return true;
  return false;
}

}  // namespace sim
