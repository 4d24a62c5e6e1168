#pragma once
// The finish volume of a stage: the truck entering it finishes the stage, once per scene load.
#include "engine/core/GameObject.h"

class LevelFinisher : public eng::Component {
 public:
  bool once = false;  // fired already (a second collider of the truck must not finish twice)
  void OnTriggerEnter(eng::Collider* other) override;
};
