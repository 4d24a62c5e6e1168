#pragma once
// WheelCollider: a ray-cast wheel with suspension and tyre friction, acting on the nearest parent
// Rigidbody (put it on a child object of the vehicle body). It is ours, built on Bullet ray tests.
//
// Geometry (wheel object's axes: +Y up along the suspension, +Z forward, +X right):
//   The wheel centre at full compression is `center` (local). The suspension lets it drop by up
//   to suspensionDistance along the object's -Y. Each step a ray finds the ground under the wheel;
//   compression x (metres, 0 = fully extended, suspensionDistance = fully compressed) follows
//   from the hit distance and the radius. So a smaller radius lowers the vehicle by the same
//   amount, and a wheel whose ray finds nothing within reach hangs fully extended, ungrounded.
//
// Suspension force (N, along the wheel object's up, at the force point):
//   F = max(0, sprungMass * |g| + spring * (x - x_t) + damper * dx/dt)
//   with x_t = (1 - targetPosition) * suspensionDistance (targetPosition 1 = rests fully
//   extended, 0 = fully compressed). sprungMass (kg) is the share of the body's mass this wheel
//   carries at rest, worked out from where the wheels sit around the body's centre of mass, so a
//   body resting on its wheels settles with each at x_t; any further load L (N) on the wheel
//   compresses it by L / spring more. Below full compression a stiff bump stop takes over.
//   `force` in the ground hit is this F, and it is the tyre's load. The ground must face the
//   wheel: a hit whose normal is more than 60 degrees off the wheel's up counts as no contact (the
//   wheel hangs, ungrounded), and between 45 and 60 degrees F fades linearly to 0, so a body lying
//   on its side is not pushed along the ground by its own wheels.
//
// Tyre: contact frame at the hit: normal n; forwardDir = the wheel's rolling direction (object
//   forward turned by steerAngle about the object's up, positive steers right) flattened onto the
//   ground plane; sidewaysDir = n x forwardDir, pointing to the wheel's right. With v the velocity
//   of the contact point relative to the ground (ground body's point velocity subtracted),
//   v_f = v . forwardDir, v_s = v . sidewaysDir, and the wheel's spin w (rad/s, + rolls forward):
//     forwardSlip  = (w * radius - v_f) / max(|v_f|, |w * radius|, 1 m/s)
//                    positive: the wheel turns faster than the ground passes (driven wheel
//                    spinning); negative: slower (braking, locked wheel sliding forward)
//     sidewaysSlip = atan(v_s / max(|v_f|, 1 m/s))   (radians)
//                    positive: the contact slides toward the wheel's right; negative: left
//   Both are measured from the motion at the start of the step, before this step's forces.
//   Friction curve value f(s) of |slip| s: rises linearly from 0 to extremumValue at
//   extremumSlip, eases (smooth cubic) to asymptoteValue at asymptoteSlip, then stays there.
//   The most force the tyre can give along each direction is
//     load * stiffness * (s <= extremumSlip ? extremumValue : f(s))
//   i.e. up to the extremum it grips like static friction, beyond it it slides with the curve's
//   falling value. Each step the tyre gives the force that would stop the contact from slipping
//   (forward: wheel surface speed meets ground speed; sideways: no sideways motion), capped by
//   those limits and together by the friction ellipse of the two. The forward force turns the
//   wheel back (reaction torque force * radius).
//
// Wheel spin: inertia I = 0.5 * mass * radius^2 (kg m^2). Each step: w += motorTorque * dt / I,
//   damping torque wheelDampingRate * w opposes it, brakeTorque (>= 0, N m) slows it toward 0 but
//   never reverses it, then the tyre reaction. rpm = w * 60 / (2 pi).
//
// Forces act on the body at the force point: the hit point moved up along the wheel's up by
//   forceAppPointDistance (lower points roll the body less). GetGroundHit gives false and an all
//   zero WheelHit while the wheel is in the air.
//
// Triggers: the wheel counts as a sphere of `radius` at its current centre (GetWorldPose), so
//   trigger volumes report it in OnTriggerEnter/Exit to the components of the wheel's object and
//   of the trigger's object.
#include "engine/core/GameObject.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Collider.h"

namespace eng {

struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1.f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.f;
  // The curve's value at |slip| (see the header comment), without stiffness.
  float Evaluate(float slip) const;
};

struct JointSpring {
  float spring = 35000.f;        // N/m
  float damper = 4500.f;         // N s/m
  float targetPosition = 0.5f;   // 0..1, see above
};

struct WheelHit {
  Vec3 point;           // world contact point
  Vec3 normal;          // ground normal
  Vec3 forwardDir;      // rolling direction on the ground
  Vec3 sidewaysDir;     // to the wheel's right on the ground
  float force = 0.f;    // suspension force, N (the tyre load)
  float forwardSlip = 0.f;
  float sidewaysSlip = 0.f;
  Collider* collider = nullptr;  // what the wheel stands on
};

namespace physics_detail { struct Wheel; }

// What the last physics step's contact says about the ground under a point of the wheel's
// current pose (WheelCollider::GroundUnder).
enum class StepGround {
  Hit,      // ground on the step's contact plane, within reach
  Clear,    // no ground within reach
  Unknown,  // no step yet, or the wheel is too far from where the step looked: cast a ray
};

class WheelCollider : public Collider {
 public:
  WheelCollider();
  ~WheelCollider() override;

  // ---- designer fields (registered); all may change while running ----------------------------
  Vec3 center;                     // local, wheel centre at full compression
  float radius = 0.5f;             // m
  float suspensionDistance = 0.3f; // m of travel
  JointSpring suspensionSpring;
  float mass = 20.f;               // kg (spin inertia)
  float wheelDampingRate = 0.25f;  // N m per rad/s of spin
  float forceAppPointDistance = 0.f;  // m above the contact point
  WheelFrictionCurve forwardFriction{0.4f, 1.f, 0.8f, 0.5f, 1.f};
  WheelFrictionCurve sidewaysFriction{0.2f, 1.f, 0.5f, 0.75f, 1.f};
  // ---- inputs, written by vehicle code each frame ---------------------------------------------
  float motorTorque = 0.f;  // N m, + drives forward
  float brakeTorque = 0.f;  // N m, >= 0 (negative values are treated as 0)
  float steerAngle = 0.f;   // degrees about the wheel object's up, + steers right

  // ---- read-outs ------------------------------------------------------------------------------
  float rpm() const;
  bool isGrounded() const;
  float sprungMass() const;
  // Current wheel centre and rotation (steer and roll included), world space.
  void GetWorldPose(Vec3& pos, Quat& quat) const;
  // False (and hit all zeros) when not touching the ground.
  bool GetGroundHit(WheelHit& hit) const;
  // Compression in metres (0 fully extended).
  float compression() const;
  // The ground under `origin` along -`up` within `reach` (m), from the last step's contact
  // instead of a new ray, for placing a wheel model after the step. The step cast its ray from
  // the body's pose before it moved, so its hit is a step behind; carried to this pose as the
  // ground plane through the hit point it is exact on flat ground and on curved ground off by the
  // bend over the distance moved (well under a centimetre at 60 km/h on level terrain). On a Hit
  // `point` is where the line meets that plane and `ground` what the wheel stands on; Clear when
  // that ground is beyond reach. Unknown when the wheel has not been stepped, hung in the air in
  // the step, or `origin` is more than a metre from the step's wheel centre (moved from code
  // since): only a ray can tell then.
  StepGround GroundUnder(Vec3 origin, Vec3 up, float reach, Vec3& point, Collider*& ground) const;
  // Accepted for compatibility; this wheel always steps once per physics step.
  void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove) {}

  void OnEnable() override;
  void OnDisable() override;

  physics_detail::Wheel* wheel() const { return wheel_; }

  // Internal: the physics system's record, set while enabled. Not for game code.
  physics_detail::Wheel* wheel_ = nullptr;
};

}  // namespace eng
