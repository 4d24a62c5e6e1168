#pragma once
// A hinge between this object's Rigidbody and connectedBody (or the world when null). Anchor and
// axis are in this object's local space. Angles in degrees, motor speed in deg/s.
#include "engine/core/GameObject.h"
#include "engine/math/Vec3.h"

namespace eng {

class Rigidbody;
namespace physics_detail { struct Joint; }

struct JointMotor {
  float targetVelocity = 0.f;  // deg/s about the axis
  float force = 0.f;           // maximum motor torque, N m
  bool freeSpin = false;       // the motor only drives, never brakes a faster spin
};

struct JointLimits {
  float min = 0.f;  // degrees
  float max = 0.f;  // degrees
  float bounciness = 0.f;
};

class HingeJoint : public Component {
 public:
  HingeJoint();
  ~HingeJoint() override;

  Ref<Rigidbody> connectedBody;
  Vec3 anchor;                 // local
  Vec3 axis = Vec3::right();   // local
  bool useMotor = false;       // may be switched at any time; read every step
  JointMotor motor;
  bool useLimits = false;
  JointLimits limits;

  float angle() const;     // degrees, current hinge angle
  float velocity() const;  // deg/s

  void OnEnable() override;
  void OnDisable() override;

  // Internal: the physics system's record, set while enabled. Not for game code.
  physics_detail::Joint* joint_ = nullptr;
};

}  // namespace eng
