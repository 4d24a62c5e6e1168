#pragma once
// Spins its object about its local z axis at 180 degrees per second of game time (the cooling
// fan icon on the dashboard).
#include "engine/core/GameObject.h"

class UIFan : public eng::Component {
 public:
  static constexpr float kDegreesPerSecond = 180.f;
  void Update() override;
};
