#pragma once
// One dashboard needle turned by one measured value (unclamped: past full scale it turns on).
#include "engine/core/GameObject.h"

class TRK_CarControllerV3;

class Needles : public eng::Component {
 public:
  eng::Ref<TRK_CarControllerV3> myc;
  float MaxAngle = 0.f;  // degrees at full scale
  bool RPM = false, KMH = false, Input = false, Heat = false;  // a later flag wins
  void Start() override;
  void Update() override;
  // The needle's value 0..1 (unclamped) by its flags.
  float Value() const;
};
