#pragma once
// A tree marker in the search view. Follows its tree across the screen (viewport projection only,
// no check that the tree is in front of the camera) and removes itself when the tree is more than
// 20 m from the hook point or outside the 75 degree cone. Its button calls Connect().
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

class Targetter : public eng::Component {
 public:
  eng::Ref<eng::GameObject> WorldObject;     // the tree
  eng::Ref<eng::RectTransform> UI_Element;   // the marker's own rectangle
  eng::Ref<eng::RectTransform> CanvasRect;   // the root canvas's rectangle
  eng::Ref<eng::Transform> truck;            // "HookPoint"

  void Start() override;
  void Update() override;
  void Connect();
};
