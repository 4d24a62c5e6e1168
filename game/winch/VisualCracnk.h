#pragma once
// The crank visual: slides along its local -Z by 5 units per unit of winch power.
#include "engine/core/GameObject.h"

class Hooker;

class VisualCracnk : public eng::Component {
 public:
  eng::Ref<Hooker> myh;  // the winch on "Canvas"
  void Start() override;
  void Update() override;
};
