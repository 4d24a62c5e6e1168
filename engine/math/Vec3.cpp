/*
 * Eases a point toward a target, with vel carrying the motion between calls. It limits the length
 * of the offset, not each component, so the speed cap keeps the direction.
 */
#include "engine/math/Vec3.h"

namespace eng {

Vec3 Vec3::SmoothDamp(Vec3 current, Vec3 target, Vec3& vel, float smoothTime, float dt,
                      float maxSpeed) {
  if (!(dt > 0.0f)) return current;  // paused: stand still, keep the velocity
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vec3 change = current - target;
  Vec3 originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  float sq = change.sqrMagnitude();
  // With infinite maxSpeed this test is false and change stays untouched.
  if (sq > maxChange * maxChange) change = change / std::sqrt(sq) * maxChange;
  target = current - change;
  Vec3 temp = (vel + omega * change) * dt;
  vel = (vel - omega * temp) * e;
  Vec3 out = target + (change + temp) * e;
  // Positive once out lies beyond the target as seen from current. When current equals target it
  // is 0, so leftover velocity still moves the point.
  if (Dot(originalTo - current, out - originalTo) > 0.0f) {  // overshoot: stop on the target
    out = originalTo;
    vel = (out - originalTo) / dt;
  }
  return out;
}

}  // namespace eng
