#pragma once
// A trailer under the truck's root: its plain physics wheels roll along with a tenth of the
// truck's rear-right drive torque (following its sign in reverse); the trailer never brakes.
#include <vector>

#include "engine/core/GameObject.h"

namespace eng {
class Rigidbody;
class WheelCollider;
}  // namespace eng
class TRK_CarControllerV3;

class TRK_TruckTrailer : public eng::Component {
 public:
  eng::Ref<TRK_CarControllerV3> carController;
  eng::Ref<eng::Rigidbody> rigid;
  eng::Ref<eng::Transform> COM;
  std::vector<eng::Ref<eng::WheelCollider>> wheelColliders;
  // Kept from the package; nothing uses them (the trailer has no anti-roll bars).
  float antiRoll = 50000.f;
  std::vector<eng::Ref<eng::WheelCollider>> leftWheelColliders, rightWheelColliders;

  void Start() override;
  void FixedUpdate() override;
};
