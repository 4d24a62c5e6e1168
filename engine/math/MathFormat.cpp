// ToString overloads for the maths types (found by engine/core/Log.h's ToString lookup).
#include <charconv>
#include <initializer_list>
#include <string>

#include "engine/core/FloatChars.h"
#include "engine/math/Math.h"

namespace eng {
namespace {

// Appends to s instead of returning a string, so one buffer grows through a whole value. r.ptr is
// the end of the characters written, so append needs no terminator.
void Put(std::string& s, float v) {
  char buf[32];
  auto r = FloatToChars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}
std::string List(std::initializer_list<float> vs) {
  std::string s = "(";
  bool first = true;
  for (float v : vs) {
    // The separator goes before each value except the first, so two values get one comma and an
    // empty list gives "()".
    if (!first) s += ", ";
    first = false;
    Put(s, v);
  }
  s += ')';
  return s;
}

}  // namespace

std::string ToString(const Vec2& v) { return List({v.x, v.y}); }
std::string ToString(const Vec3& v) { return List({v.x, v.y, v.z}); }
std::string ToString(const Vec4& v) { return List({v.x, v.y, v.z, v.w}); }
std::string ToString(const Quat& q) { return List({q.x, q.y, q.z, q.w}); }
std::string ToString(const Color& c) { return List({c.r, c.g, c.b, c.a}); }

std::string ToString(const Mat4& m) {
  std::string s;
  // One matrix row per line. The last row ends in a newline too, so text appended afterwards
  // starts on its own line.
  for (int r = 0; r < 4; ++r) {
    s += List({m(r, 0), m(r, 1), m(r, 2), m(r, 3)});
    s += '\n';
  }
  return s;
}

std::string ToString(const Bounds& b) {
  return "Center: " + ToString(b.center) + ", Extents: " + ToString(b.extents);
}

std::string ToString(const Rect& r) {
  std::string s = "(x:";
  Put(s, r.x);
  s += ", y:";
  Put(s, r.y);
  s += ", width:";
  Put(s, r.width);
  s += ", height:";
  Put(s, r.height);
  s += ')';
  return s;
}

}  // namespace eng
