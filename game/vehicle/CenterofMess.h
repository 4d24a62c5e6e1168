#pragma once
// Centre-of-mass setter for bodies other than the truck: takes `Com`'s local position as it is
// (in Com's parent space, without conversion).
#include "engine/core/GameObject.h"

class CenterofMess : public eng::Component {
 public:
  eng::Ref<eng::Transform> Com;
  void Start() override;
};
