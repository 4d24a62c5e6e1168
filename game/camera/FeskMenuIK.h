#pragma once
// Fesk in the menu: watches the crow once it has been made ("Crow(Clone)") and keeps his right
// hand on a fixed target.
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

class FeskMenuIK : public eng::Component {
 public:
  eng::Ref<eng::Animator> animator;
  bool ikActive = true;
  eng::Ref<eng::Transform> rightHandObj;
  eng::Ref<eng::Transform> lookObj;  // found at run time when not set

  void Start() override;
  void Update() override;
  void OnAnimatorIK(int layerIndex) override;
};
