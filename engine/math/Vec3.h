#pragma once
// 3D vector. World: left-handed, +X right, +Y up, +Z forward.
#include <cassert>
#include <cmath>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/math/Vec2.h"

namespace eng {

struct Vec3 {
  float x = 0, y = 0, z = 0;

  // Real constructors: see Vec2. A missing z is 0.
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 down() { return {0, -1, 0}; }
  static constexpr Vec3 left() { return {-1, 0, 0}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 back() { return {0, 0, -1}; }

  // Components 0..2 (x, y, z).
  float operator[](int i) const {
    assert(i >= 0 && i < 3);
    return i == 0 ? x : (i == 1 ? y : z);
  }
  float& operator[](int i) {
    assert(i >= 0 && i < 3);
    return i == 0 ? x : (i == 1 ? y : z);
  }

  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  // Unit vector; zero when the magnitude is below 1e-5.
  Vec3 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? Vec3{x / m, y / m, z / m} : Vec3{};
  }
  void Normalize() { *this = normalized(); }
  Vec2 xy() const { return {x, y}; }

  constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

  static Vec3 Normalize(Vec3 v) { return v.normalized(); }
  static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Cross(right, up) == forward.
  static Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}.magnitude(); }
  static Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // Clamped step: move by at most maxDelta, land exactly on target when within.
  static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    float dx = target.x - current.x, dy = target.y - current.y, dz = target.z - current.z;
    float sq = dx * dx + dy * dy + dz * dz;
    if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
    float d = std::sqrt(sq);
    return {current.x + dx / d * maxDelta, current.y + dy / d * maxDelta,
            current.z + dz / d * maxDelta};
  }
  // Unsigned angle in degrees; 0 when sqrMagnitude(a) * sqrMagnitude(b) < 1e-15.
  static float Angle(Vec3 from, Vec3 to) {
    double p = double(from.sqrMagnitude()) * double(to.sqrMagnitude());
    if (p < 1e-15) return 0.0f;
    double c = double(Dot(from, to)) / std::sqrt(p);
    c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
    return float(std::acos(c) * (180.0 / 3.14159265358979323846));
  }
  // Angle(from, to), negative when the turn from -> to is a negative rotation about axis
  // (sign of Dot(axis, Cross(from, to))). SignedAngle(forward, right, up) == +90.
  static float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
  }
  // Projection onto the line of onNormal (zero when onNormal is zero).
  static Vec3 Project(Vec3 v, Vec3 onNormal) {
    float sq = Dot(onNormal, onNormal);
    if (sq < Mathf::Epsilon) return {};
    float d = Dot(v, onNormal) / sq;
    return {onNormal.x * d, onNormal.y * d, onNormal.z * d};
  }
  static Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal) {
    Vec3 p = Project(v, planeNormal);
    return {v.x - p.x, v.y - p.y, v.z - p.z};
  }
  // Reflect a direction off the plane with (unit) normal n.
  static Vec3 Reflect(Vec3 dir, Vec3 n) {
    float f = -2.0f * Dot(n, dir);
    return {f * n.x + dir.x, f * n.y + dir.y, f * n.z + dir.z};
  }
  static Vec3 ClampMagnitude(Vec3 v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) {
      float m = std::sqrt(sq);
      return {v.x / m * maxLength, v.y / m * maxLength, v.z / m * maxLength};
    }
    return v;
  }
  static Vec3 Min(Vec3 a, Vec3 b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
  }
  static Vec3 Max(Vec3 a, Vec3 b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
  }
  // Critically damped spring toward target, like the usual engine. vel is read and updated.
  static Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& vel, float smoothTime, float dt,
                         float maxSpeed = Mathf::Infinity);
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator*(float s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
// Exact comparison.
constexpr bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
constexpr bool operator!=(Vec3 a, Vec3 b) { return !(a == b); }

inline Vec3 ToVec3(Vec2 v, float z = 0.0f) { return {v.x, v.y, z}; }

// "(x, y, z)" with each float in its shortest round-trip form.
std::string ToString(const Vec3& v);

}  // namespace eng
