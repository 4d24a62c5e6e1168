#pragma once
// The passenger. His right hand reaches for its target as hard as the driver brakes (weight =
// brake input); his gaze eases between ahead and the driver, with a glance at the driver 1 s
// after the truck enters a "CamTrigger" volume, for 3 s, and no new glance for 8 s after that.
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

class TRK_CarControllerV3;

class ZoltIkControl : public eng::Component {
 public:
  eng::Ref<eng::Animator> animator;
  bool ikActive = true;
  eng::Ref<eng::Transform> rightHandObj;
  eng::Ref<eng::Transform> LookForward;
  eng::Ref<eng::Transform> LookDriver;
  eng::Ref<eng::Transform> Target;   // current gaze target
  eng::Ref<eng::Transform> lookObj;  // look point, eases toward Target
  float Weight = 0.f;                // right-hand weight, 0..1
  eng::Ref<TRK_CarControllerV3> myc;
  bool Once = false;                 // a glance is under way

  void Start() override;
  void LateUpdate() override;
  void OnTriggerEnter(eng::Collider* other) override;
  void OnAnimatorIK(int layerIndex) override;
  eng::Routine Glance();
};
