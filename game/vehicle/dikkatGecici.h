#pragma once
// Short attention pulse: four times faster and up to 60 % for `timer` seconds (0.5 from start;
// others may set it to extend or restart), then the recorded scale comes back and the component
// removes itself.
#include "engine/core/GameObject.h"

class dikkatGecici : public eng::Component {
 public:
  float x = 0.f, y = 0.f, z = 0.f;
  eng::Vec3 sp;      // the scale restored at the end
  bool yap = false;  // the pulse has ended
  float timer = 0.f;  // seconds left
  void Start() override;
  void Update() override;
};
