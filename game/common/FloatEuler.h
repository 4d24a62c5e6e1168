#pragma once
// Per-frame rotations of the truck's visible parts (wheel models, chassis lean, needles, spray
// emitters) built straight in float. Quat::Euler works in double and renormalises, which is the
// right thing for scene data but costs a lot on a path that runs for every wheel every frame; the
// two agree to float rounding (a few 1e-7 on each component).
#include <cmath>

#include "engine/math/Quat.h"

namespace game {

// The rotation of Quat::Euler(x, y, z), degrees: z first, then x, then y (q = qy * qx * qz).
inline eng::Quat EulerF(float x, float y, float z) {
  constexpr float kHalfD2R = 3.14159265358979f / 360.f;
  const float hx = x * kHalfD2R, hy = y * kHalfD2R, hz = z * kHalfD2R;
  const float sx = std::sin(hx), cx = std::cos(hx);
  const float sy = std::sin(hy), cy = std::cos(hy);
  const float sz = std::sin(hz), cz = std::cos(hz);
  return {cy * sx * cz + sy * cx * sz,  //
          sy * cx * cz - cy * sx * sz,  //
          cy * cx * sz - sy * sx * cz,  //
          cy * cx * cz + sy * sx * sz};
}

// Bit-for-bit equality (Quat's operator== is a tolerance test), for "is this still the rotation I
// wrote" checks.
inline bool SameQuat(const eng::Quat& a, const eng::Quat& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

}  // namespace game
