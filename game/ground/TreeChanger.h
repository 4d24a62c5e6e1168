#pragma once
// Swaps a static tree for a physical copy made from a designer template, in place. Sits on
// "Canvas" next to the winch; called by a tree's contact detector and by the winch when it hooks.
#include "engine/core/GameObject.h"

class TreeChanger : public eng::Component {
 public:
  // The physical tree template. It waits inactive in the scene (as a prefab would) and its copies
  // are switched on; its local scale is overwritten by every swap (the copy takes the scale of
  // the tree it replaces through the template).
  eng::Ref<eng::GameObject> RigidTree;
  // The copy made by the last swap.
  eng::Ref<eng::GameObject> BrandTree;

  void ChangeTree(eng::GameObject* currTree);
};
