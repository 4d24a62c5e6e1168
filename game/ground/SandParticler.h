#pragma once
// Turns a wheel's spray emitter (a child of the wheel) to throw backwards while the wheel drives
// forward and forwards while it drives in reverse. A torque of exactly zero keeps the last way.
#include "engine/core/GameObject.h"

namespace eng {
class WheelCollider;
}

class SandParticler : public eng::Component {
 public:
  eng::Ref<eng::WheelCollider> myc;  // the wheel collider of the parent object
  float y = 0.f;                     // current yaw, 0 or 180 degrees

  void Start() override;
  void Update() override;

 private:
  // The local rotation as Update last wrote it, for the yaw writtenY_.
  eng::Quat writtenRotation_;
  float writtenY_ = 0.f;
  bool written_ = false;
};
