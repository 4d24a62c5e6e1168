#pragma once
// On a static tree with a trigger volume: the truck's first touch swaps the tree for its physical
// copy. The copy carries no detector unless the template does, so a tree is swapped once.
#include "engine/core/GameObject.h"

class TreeDetector : public eng::Component {
 public:
  bool Once = false;  // already swapped by contact
  void OnTriggerEnter(eng::Collider* other) override;
};
