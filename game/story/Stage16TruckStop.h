#pragma once
// The second scripted stop, the same as Stage4TruckStop with its own smoke and lines ("t80" to
// "t84").
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

class Stage16TruckStop : public eng::Component {
 public:
  bool once = false;
  eng::Ref<eng::GameObject> uralsmoke;

  void OnTriggerEnter(eng::Collider* other) override;
  eng::Routine say();
};
