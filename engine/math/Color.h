/*
 * Holds a four-float colour value and the arithmetic for blending and scaling it. The operators
 * and both lerps treat alpha exactly like red, green and blue, and none of them clamps its result,
 * so sums may leave the nominal range until a caller limits them. Everything is passed and
 * returned by value, so there is no shared state.
 */
#pragma once
// Linear RGBA colour, components nominally in [0, 1].
#include <string>

#include "engine/math/Mathf.h"

namespace eng {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  // Real constructors: see Vec2. A missing alpha is opaque.
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  // The usual engine's yellow (not pure 1,1,0).
  static constexpr Color yellow() { return {1, 0.921568632f, 0.0156862754f, 1}; }
  static constexpr Color cyan() { return {0, 1, 1, 1}; }
  static constexpr Color magenta() { return {1, 0, 1, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  static constexpr Color grey() { return gray(); }
  // Alpha is 0 here, unlike a default-constructed Color, which is opaque black; the two do not
  // compare equal.
  static constexpr Color clear() { return {0, 0, 0, 0}; }

  // Evaluates x + (y - x) * t per channel, so t outside [0, 1] extrapolates: from black() to
  // white() with t = 1.5 gives r = 1.5, while Lerp stops at white.
  static Color LerpUnclamped(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
  }
  static Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

  constexpr Color& operator+=(Color o) { r += o.r; g += o.g; b += o.b; a += o.a; return *this; }
  constexpr Color& operator-=(Color o) { r -= o.r; g -= o.g; b -= o.b; a -= o.a; return *this; }
  constexpr Color& operator*=(Color o) { r *= o.r; g *= o.g; b *= o.b; a *= o.a; return *this; }
  constexpr Color& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
};

constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
// Scales alpha too: white() * 0.5f is (0.5, 0.5, 0.5, 0.5), not an opaque grey.
constexpr Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
constexpr Color operator*(float s, Color x) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
constexpr Color operator/(Color x, float s) { return {x.r / s, x.g / s, x.b / s, x.a / s}; }
// Exact float comparison without tolerance; a NaN channel makes a colour unequal even to itself.
constexpr bool operator==(Color x, Color y) {
  return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(Color x, Color y) { return !(x == y); }

// "(r, g, b, a)" with each float in its shortest round-trip form.
std::string ToString(const Color& c);

}  // namespace eng
