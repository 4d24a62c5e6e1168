#pragma once
// Names the analytics event of the level's next-level panel after this object: one object per
// level and stage, so the events tell the stages apart.
#include "engine/core/GameObject.h"

class LevelKeyChanger : public eng::Component {
 public:
  void Start() override;
};
