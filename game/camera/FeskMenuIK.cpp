/*
 * Steers a menu figure's gaze and right hand in the Animator's IK pass, while Update repeats the
 * search by name until there is something to look at.
 */
#include "game/camera/FeskMenuIK.h"

using namespace eng;

void FeskMenuIK::Start() { animator = GetComponent<Animator>(); }

void FeskMenuIK::Update() {
  // Once found, the gaze stays locked on this crow.
  if (!lookObj)
    if (GameObject* crow = GameObject::Find("Crow(Clone)")) lookObj = crow->transform();
}

void FeskMenuIK::OnAnimatorIK(int) {
  Animator* a = animator.get();
  if (!a) return;
  if (!ikActive) {
    // Hand and gaze are both let go, matching the two things taken hold of below.
    a->ReleaseGoal(AvatarIKGoal::RightHand);
    a->SetLookAtWeight(0.f);
    return;
  }
  if (Transform* look = lookObj.get()) a->LookAtTarget(*look, 1.f);
  if (Transform* hand = rightHandObj.get()) {
    a->SetGoal(AvatarIKGoal::RightHand, *hand, 1.f);
  }
}

ENG_REGISTER(FeskMenuIK) {
  r.field("animator", &FeskMenuIK::animator)
      .field("ikActive", &FeskMenuIK::ikActive)
      .field("rightHandObj", &FeskMenuIK::rightHandObj)
      .field("lookObj", &FeskMenuIK::lookObj);
}
