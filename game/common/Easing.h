#pragma once
// Easing toward a target: one per-frame linear interpolation with factor k × frame time, clamped
// to [0, 1] (so a long frame lands on the target instead of overshooting). The clamped step moves
// by at most `maxStep` and lands exactly on the target.
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace game {

inline float EaseFactor(float k, float dt = eng::Time::deltaTime) { return eng::Mathf::Clamp01(k * dt); }

inline float EaseToward(float current, float target, float k, float dt = eng::Time::deltaTime) {
  return eng::Mathf::LerpUnclamped(current, target, EaseFactor(k, dt));
}
inline eng::Vec3 EaseToward(const eng::Vec3& current, const eng::Vec3& target, float k,
                            float dt = eng::Time::deltaTime) {
  return eng::Vec3::LerpUnclamped(current, target, EaseFactor(k, dt));
}
inline eng::Quat EaseToward(const eng::Quat& current, const eng::Quat& target, float k,
                            float dt = eng::Time::deltaTime) {
  return eng::Quat::Slerp(current, target, EaseFactor(k, dt));
}

// Eases, then snaps onto the target once within `snap` (distance for vectors).
inline float EaseTowardSnap(float current, float target, float k, float snap, float dt = eng::Time::deltaTime) {
  float v = EaseToward(current, target, k, dt);
  return eng::Mathf::Abs(v - target) < snap ? target : v;
}
inline eng::Vec3 EaseTowardSnap(const eng::Vec3& current, const eng::Vec3& target, float k, float snap,
                                float dt = eng::Time::deltaTime) {
  eng::Vec3 v = EaseToward(current, target, k, dt);
  return eng::Vec3::Distance(v, target) < snap ? target : v;
}

inline float StepToward(float current, float target, float maxStep) {
  return eng::Mathf::MoveTowards(current, target, maxStep);
}
inline eng::Vec3 StepToward(const eng::Vec3& current, const eng::Vec3& target, float maxStep) {
  return eng::Vec3::MoveTowards(current, target, maxStep);
}

}  // namespace game
