#pragma once
// Makes the menu's crow from its template at run time, on its perch, a moment after the menu
// opens; the copy is named "<template>(Clone)", which is how Fesk finds it.
#include "engine/core/GameObject.h"

class CrowMaker : public eng::Component {
 public:
  eng::Ref<eng::GameObject> crowTemplate;
  eng::Ref<eng::Transform> perch;  // where the crow lands (null: this object)
  float delay = 1.f;               // seconds of game time after the menu starts

  void Start() override;
  void MakeCrow();
};
