#pragma once
// The driver (object tagged "Driver"). In the animator's IK pass the right hand sits on
// RightHandFollow, a marker that eases every frame toward the hand's current target: the rest
// target (the wheel), the gear knob for 1 s after a gear change, or the winch crank while the
// winch pulls. Left hand, right foot and gaze are held on fixed targets.
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

// The winch as the driver's IK sees it (Hooker in game/winch, the folder above this one): whether
// its cable pulls now, so a gear reach ends on the crank instead of the wheel.
class CrankPull {
 public:
  virtual bool Pulling() const = 0;

 protected:
  ~CrankPull() = default;
};

class IKControl : public eng::Component {
 public:
  eng::Ref<eng::Animator> animator;          // own animator, taken at start
  bool ikActive = true;
  eng::Ref<eng::Transform> rightHandObj;     // rest target
  eng::Ref<eng::Transform> RightHandFollow;  // eased marker; the right-hand goal rides on it
  eng::Ref<eng::Transform> leftHandObj;
  eng::Ref<eng::Transform> lookObj;
  eng::Ref<eng::Transform> RightFootPos;
  eng::Ref<eng::Transform> Target;           // current right-hand target
  eng::Ref<eng::Transform> GearKnob;
  eng::Ref<eng::Transform> Crank;
  bool Changing = false;                     // a gear reach is under way
  eng::Ref<eng::Component> myh;              // the winch on "Canvas" (a CrankPull)

  void Start() override;
  void Update() override;
  void OnAnimatorIK(int layerIndex) override;

  // Reach for the gear knob; calls during a reach are absorbed.
  void ChangeGear();
  void HoldCrank();
  void ReleaseCrank();
  eng::Routine GearReach();
};
