#pragma once
// Scripted stop on a trigger volume: the truck's engine dies with smoke coming out, and Fesk and
// Kivro talk it over ("t28" to "t32"). The event's first child carries the stage on afterwards.
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

class Stage4TruckStop : public eng::Component {
 public:
  bool once = false;
  eng::Ref<eng::GameObject> smoke;  // engine-smoke template, copied onto the truck

  void OnTriggerEnter(eng::Collider* other) override;
  eng::Routine say();
};
