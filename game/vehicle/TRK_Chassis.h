#pragma once
// Visual chassis lean: the chassis model tilts a little against the truck's acceleration and
// turning, eased back every frame. Purely visual; the body does not move.
#include "engine/core/GameObject.h"

class TRK_CarControllerV3;

class TRK_Chassis : public eng::Component {
 public:
  float chassisVerticalLean = 4.f;    // degrees of pitch per (m/s^2 / 10)
  float chassisHorizontalLean = 4.f;  // degrees of roll per (rad/s of yaw)
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  eng::Ref<TRK_CarControllerV3> car_;
  eng::Quat rest_;
  eng::Vec3 lastVelocity_;
  float pitch_ = 0.f, roll_ = 0.f;
};
