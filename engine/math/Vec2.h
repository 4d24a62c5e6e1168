#pragma once
// 2D vector (UI positions, screen points, touch deltas).
#include <cmath>
#include <string>

#include "engine/math/Mathf.h"

namespace eng {

struct Vec2 {
  float x = 0, y = 0;

  // Real constructors (not aggregate initialisation) so Vec2(x, y) also builds with compilers
  // that lack C++20's parenthesised aggregate initialisation (the browser build's clang 14).
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  static constexpr Vec2 zero() { return {0, 0}; }
  static constexpr Vec2 one() { return {1, 1}; }
  static constexpr Vec2 up() { return {0, 1}; }
  static constexpr Vec2 down() { return {0, -1}; }
  static constexpr Vec2 left() { return {-1, 0}; }
  static constexpr Vec2 right() { return {1, 0}; }

  float operator[](int i) const { return i == 0 ? x : y; }
  float& operator[](int i) { return i == 0 ? x : y; }

  float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(x * x + y * y); }
  // Unit vector; zero when the magnitude is below 1e-5.
  Vec2 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? Vec2{x / m, y / m} : Vec2{};
  }
  void Normalize() { *this = normalized(); }

  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr Vec2& operator/=(float s) { x /= s; y /= s; return *this; }

  static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
  static float Distance(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}.magnitude(); }
  static Vec2 LerpUnclamped(Vec2 a, Vec2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  static Vec2 Lerp(Vec2 a, Vec2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // Clamped step: move by at most maxDelta, land exactly on target when within.
  static Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDelta) {
    float dx = target.x - current.x, dy = target.y - current.y;
    float sq = dx * dx + dy * dy;
    if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
    float d = std::sqrt(sq);
    return {current.x + dx / d * maxDelta, current.y + dy / d * maxDelta};
  }
  // Unsigned angle in degrees; 0 when sqrMagnitude(a) * sqrMagnitude(b) < 1e-15.
  static float Angle(Vec2 from, Vec2 to) {
    double p = double(from.sqrMagnitude()) * double(to.sqrMagnitude());
    if (p < 1e-15) return 0.0f;
    double c = double(Dot(from, to)) / std::sqrt(p);
    c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
    return float(std::acos(c) * (180.0 / 3.14159265358979323846));
  }
  // Angle with the sign of the 2D cross product (counter-clockwise positive).
  static float SignedAngle(Vec2 from, Vec2 to) {
    return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
  }
  static Vec2 Min(Vec2 a, Vec2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
  static Vec2 Max(Vec2 a, Vec2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
  static Vec2 ClampMagnitude(Vec2 v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) {
      float m = std::sqrt(sq);
      return {v.x / m * maxLength, v.y / m * maxLength};
    }
    return v;
  }
  static Vec2 Perpendicular(Vec2 v) { return {-v.y, v.x}; }
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
// Exact comparison.
constexpr bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(Vec2 a, Vec2 b) { return !(a == b); }

// "(x, y)" with each float in its shortest round-trip form.
std::string ToString(const Vec2& v);

}  // namespace eng
