#pragma once
// A failure volume (a cliff, deep water): the truck entering it fails the stage, once per scene
// load. Invisible in play even when the designer left a mesh on it.
#include "engine/core/GameObject.h"

class FailZone : public eng::Component {
 public:
  bool once = false;
  void Start() override;
  void OnTriggerEnter(eng::Collider* other) override;
};
