/*
 * Eases a number or an angle toward a target over repeated calls. The caller owns velocity and
 * must pass the same variable back each step, since it carries the motion between calls.
 */
#include "engine/math/Mathf.h"

namespace eng::Mathf {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed) {
  if (!(dt > 0.0f)) return current;  // paused: stand still, keep the velocity
  smoothTime = Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  // Rational approximation of exp(-x); it stays between 0 and 1 for positive x, so a long dt
  // cannot make the step diverge.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  // With current 0, target 10, maxSpeed 5 and smoothTime 1, change is clamped to -5 and this step
  // aims at 5.
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  if ((originalTo - current > 0.0f) == (out > originalTo)) {  // overshoot: stop on the target
    out = originalTo;
    velocity = (out - originalTo) / dt;
  }
  return out;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt,
                      float maxSpeed) {
  // From 350 to 10 the target becomes 370, so the result may leave [0, 360).
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, dt, maxSpeed);
}

}  // namespace eng::Mathf
