/*
 * Plain value type of four floats with component-wise arithmetic. Length, dot product, distance
 * and equality treat w like the other three components, so a w used as a homogeneous coordinate
 * affects them all. Vec3 values enter through FromVec3 and leave through xyz.
 */
#pragma once
// 4D vector (homogeneous points, shader parameters).
#include <cassert>
#include <cmath>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/math/Vec3.h"

namespace eng {

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;

  // Real constructors: see Vec2.
  constexpr Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Vec4 zero() { return {0, 0, 0, 0}; }
  static constexpr Vec4 one() { return {1, 1, 1, 1}; }
  // The default w of 0 makes a 4x4 affine transform ignore translation, as directions need; pass 1
  // for points.
  static constexpr Vec4 FromVec3(Vec3 v, float w = 0.0f) { return {v.x, v.y, v.z, w}; }

  float operator[](int i) const {
    // With NDEBUG the assert vanishes, and an index outside 0 to 2 then selects w.
    assert(i >= 0 && i < 4);
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }
  float& operator[](int i) {
    assert(i >= 0 && i < 4);
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }
  // Drops w without dividing by it: (2, 4, 6, 2) gives (2, 4, 6), not (1, 2, 3).
  Vec3 xyz() const { return {x, y, z}; }

  float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vec4 normalized() const {
    float m = magnitude();
    // Lengths of 1e-5 or less give the zero vector instead of a division by almost nothing, so the
    // result is not always unit length. For example, (0, 3, 0, 4) has length 5 and gives (0, 0.6,
    // 0, 0.8).
    return m > 1e-5f ? Vec4{x / m, y / m, z / m, w / m} : Vec4{};
  }

  constexpr Vec4& operator+=(Vec4 o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  constexpr Vec4& operator-=(Vec4 o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
  constexpr Vec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  constexpr Vec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }

  static float Dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Vec4 Scale(Vec4 a, Vec4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
  static float Distance(Vec4 a, Vec4 b) {
    return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}.magnitude();
  }
  // t outside [0, 1] extrapolates: from 2 to 6 with t = 1.5 gives 8. Lerp clamps t first and would
  // give 6.
  static Vec4 LerpUnclamped(Vec4 a, Vec4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t};
  }
  static Vec4 Lerp(Vec4 a, Vec4 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
};

constexpr Vec4 operator+(Vec4 a, Vec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr Vec4 operator-(Vec4 a, Vec4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr Vec4 operator-(Vec4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr Vec4 operator*(Vec4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vec4 operator*(float s, Vec4 a) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vec4 operator/(Vec4 a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
// Exact comparison without tolerance, so results that differ only by rounding are unequal, and a
// vector holding NaN does not equal itself.
constexpr bool operator==(Vec4 a, Vec4 b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(Vec4 a, Vec4 b) { return !(a == b); }

// "(x, y, z, w)" with each float in its shortest round-trip form.
std::string ToString(const Vec4& v);

}  // namespace eng
