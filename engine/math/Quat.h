#pragma once
// Unit quaternion rotations. World: left-handed, +X right, +Y up, +Z forward; angles in degrees.
//   AngleAxis(+90, up) * forward == right (positive yaw turns right seen from above).
//   Euler(x, y, z) applies z first, then x, then y:  Euler(x,y,z) == qy * qx * qz.
//   eulerAngles() reads each angle back in [0, 360); Euler(q.eulerAngles()) == q (up to sign).
#include <cmath>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/math/Vec3.h"

namespace eng {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  // Real constructors: see Vec2.
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quat Identity() { return {0, 0, 0, 1}; }

  // Rotation by z degrees about Z, then x about X, then y about Y.
  static Quat Euler(float x, float y, float z);
  static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }
  // Euler angles in degrees, each in [0, 360). At gimbal lock (x = 90 or 270) z reads 0.
  Vec3 eulerAngles() const;

  // Rotation of deg degrees about axis (normalised here; identity for a zero axis).
  static Quat AngleAxis(float deg, Vec3 axis);
  // Angle in degrees [0, 360) and unit axis; identity gives 0 and (1, 0, 0).
  void ToAngleAxis(float& deg, Vec3& axis) const;
  // Rotation whose +Z looks along forward and whose +Y is as close to up as possible.
  // Identity when forward is zero; when up is parallel to forward, the FromToRotation from +Z.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::up());
  // Rotation whose local +X, +Y, +Z map to the given orthonormal axes (matrix columns).
  static Quat FromAxes(Vec3 right, Vec3 up, Vec3 forward);
  // Shortest rotation taking direction a to direction b (identity if either is zero).
  static Quat FromToRotation(Vec3 a, Vec3 b);

  // Spherical interpolation along the shorter arc; Slerp clamps t to [0, 1].
  static Quat SlerpUnclamped(Quat a, Quat b, float t);
  static Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // Normalised linear interpolation along the shorter arc; Lerp clamps t to [0, 1].
  static Quat LerpUnclamped(Quat a, Quat b, float t);
  static Quat Lerp(Quat a, Quat b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // Rotate from toward to by at most maxDeg degrees (lands on to when within).
  static Quat RotateTowards(Quat from, Quat to, float maxDeg);

  static Quat Inverse(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }  // conjugate (unit quats)
  static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Angle in degrees between two rotations, in [0, 180]; 0 when they compare equal.
  static float Angle(Quat a, Quat b);

  Quat normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    return m < Mathf::Epsilon ? Identity() : Quat{x / m, y / m, z / m, w / m};
  }
  void Normalize() { *this = normalized(); }
  static Quat Normalize(Quat q) { return q.normalized(); }
  Quat inverse() const { return Inverse(*this); }
  Quat Inverse() const { return Inverse(*this); }  // member form: q.Inverse()
};

// Composition: (a * b) * v == a * (b * v)  (b applied first).
constexpr Quat operator*(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Quat& operator*=(Quat& a, Quat b) { return a = a * b; }

// Rotates v by q.
constexpr Vec3 operator*(Quat q, Vec3 v) {
  // v' = v + 2w (u x v) + 2 u x (u x v), u = (x, y, z)
  float tx = 2.0f * (q.y * v.z - q.z * v.y);
  float ty = 2.0f * (q.z * v.x - q.x * v.z);
  float tz = 2.0f * (q.x * v.y - q.y * v.x);
  return {v.x + q.w * tx + (q.y * tz - q.z * ty),
          v.y + q.w * ty + (q.z * tx - q.x * tz),
          v.z + q.w * tz + (q.x * ty - q.y * tx)};
}

// Equal when Dot(a, b) > 1 - 1e-6, like the usual engine (q and -q are NOT equal here; use
// Quat::Angle(a, b) == 0 for a sign-agnostic test).
inline bool operator==(Quat a, Quat b) { return Quat::Dot(a, b) > 1.0f - 1e-6f; }
inline bool operator!=(Quat a, Quat b) { return !(a == b); }

// "(x, y, z, w)" with each float in its shortest round-trip form.
std::string ToString(const Quat& q);

}  // namespace eng
