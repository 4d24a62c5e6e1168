#pragma once
// A cooling zone: while the truck stands inside, its engine cools by 20 heat units a second,
// stopping once the heat is 40 or less.
#include "engine/core/GameObject.h"

class TRK_CarControllerV3;

class EngineCooler : public eng::Component {
 public:
  eng::Ref<TRK_CarControllerV3> mc;
  bool once = false;  // the truck is inside
  void OnTriggerEnter(eng::Collider* other) override;
  void OnTriggerExit(eng::Collider* other) override;
  void Update() override;
};
