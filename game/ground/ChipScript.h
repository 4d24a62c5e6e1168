#pragma once
// A debris piece: after a random 5..18 s it drops off its parent as a falling body, and 3 s later
// it is gone.
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

class ChipScript : public eng::Component {
 public:
  float waitTimer = 0.f;  // seconds before the piece drops

  void Start() override;
  eng::Routine Drop();
};
