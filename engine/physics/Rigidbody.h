#pragma once
// A rigid body driven by Bullet. Its colliders are the Collider components on its object and on
// children that have no nearer Rigidbody of their own; they are compounded into one shape.
//
// Units: kg, m, s, N; angular values in rad/s (torques in N m). The body's pose is its object's
// transform: the physics step writes it back, and moving the transform from code teleports the
// body (MovePosition/MoveRotation are the smooth way for kinematic bodies).
//
// Fields that designers and game code change at run time (drag, mass, isKinematic, useGravity,
// maxAngularVelocity, interpolation) are read at every step.
#include "engine/core/GameObject.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace eng {

enum class ForceMode {
  Force,          // N, applied over the step (mass-dependent)
  Impulse,        // N s, applied at once (mass-dependent)
  VelocityChange, // m/s added at once, whatever the mass
  Acceleration    // m/s^2 over the step, whatever the mass
};

enum class RigidbodyInterpolation { None = 0, Interpolate = 1 };

namespace physics_detail { struct Body; }

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // ---- designer fields (registered) -----------------------------------------------------------
  float mass = 1.f;                 // kg; values below 1e-4 are treated as 1e-4
  float drag = 0.f;                 // linear drag, 1/s: each step v *= 1 / (1 + drag * dt)
  float angularDrag = 0.05f;        // the same for the angular velocity
  bool useGravity = true;
  bool isKinematic = false;         // moved only by code; pushes dynamic bodies, feels nothing
  int interpolation = 0;            // RigidbodyInterpolation: 1 smooths the drawn pose between steps
  float maxAngularVelocity = 7.f;   // rad/s cap of |angularVelocity|

  // ---- state ----------------------------------------------------------------------------------
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // world axes, rad/s
  void SetAngularVelocity(Vec3 w);

  // Centre of mass in the body's local space. By default it is worked out from the colliders
  // (volume-weighted centre); setting it fixes it there until ResetCenterOfMass.
  Vec3 centerOfMass() const;
  void SetCenterOfMass(Vec3 localPoint);
  void ResetCenterOfMass();
  Vec3 worldCenterOfMass() const;

  // ---- forces (accumulated until the next step; impulses and velocity changes act at once) ----
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vec3 localTorque, ForceMode mode = ForceMode::Force);
  // Velocity of the body at a world point (linear + angular x offset from the centre of mass).
  Vec3 GetPointVelocity(Vec3 worldPoint) const;

  // ---- pose -----------------------------------------------------------------------------------
  // Pose of the body as drawn (the interpolated one when interpolation is on).
  Vec3 position() const;
  Quat rotation() const;
  // Kinematic bodies: reach this pose at the next step (with the velocity that implies, so they
  // push what they meet). Dynamic bodies: teleport at the next step.
  void MovePosition(Vec3 p);
  void MoveRotation(Quat q);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;

  physics_detail::Body* body() const { return body_; }

  // Internal: the physics system's record, set while enabled. Not for game code.
  physics_detail::Body* body_ = nullptr;  // owned by the physics system while enabled
};

}  // namespace eng
