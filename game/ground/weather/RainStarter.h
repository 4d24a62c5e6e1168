#pragma once
// A rain zone: a trigger volume that starts the rain on the "Canvas" screen effects when the
// truck drives in and stops it when the truck drives out. Zones do not count each other, so with
// two overlapping zones leaving either one stops the rain.
#include "engine/core/GameObject.h"

namespace eng {
class Collider;
}

class RainStarter : public eng::Component {
 public:
  bool once = false;  // the truck is inside this zone

  void OnTriggerEnter(eng::Collider* other) override;
  void OnTriggerExit(eng::Collider* other) override;
};
