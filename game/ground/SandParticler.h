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
};
