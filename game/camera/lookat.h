#pragma once
// Turns its object to face `lookto` every frame.
#include "engine/core/GameObject.h"

class lookat : public eng::Component {
 public:
  eng::Ref<eng::Transform> lookto;
  void Update() override;
};
