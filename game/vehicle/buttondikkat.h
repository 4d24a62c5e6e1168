#pragma once
// Endless attention pulse on a UI element: each axis of the local scale swells by up to 30 % and
// back, a triangle wave on game time. It never restores the scale: whoever removes it leaves the
// element at its current pulse size.
#include "engine/core/GameObject.h"

class buttondikkat : public eng::Component {
 public:
  float x = 0.f, y = 0.f, z = 0.f;  // the scale when the pulse started
  void Start() override;
  void Update() override;
};

namespace game::vehicle {
// Triangle wave between 0 and L with period 2L: L - |(t mod 2L) - L|, the mod toward -infinity.
float Pulse(float t, float L);
}  // namespace game::vehicle
