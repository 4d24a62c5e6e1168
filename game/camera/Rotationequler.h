#pragma once
// Copies `ornek`'s world rotation onto its object every frame.
#include "engine/core/GameObject.h"

class Rotationequler : public eng::Component {
 public:
  eng::Ref<eng::Transform> ornek;
  void Update() override;
};
