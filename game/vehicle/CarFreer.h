#pragma once
// Makes the truck (tagged "Player") a top-level object when the level starts, keeping its pose.
#include "engine/core/GameObject.h"

class CarFreer : public eng::Component {
 public:
  void Start() override;
};
