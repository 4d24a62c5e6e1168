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
    a->SetIKPositionWeight(AvatarIKGoal::RightHand, 0.f);
    a->SetIKRotationWeight(AvatarIKGoal::RightHand, 0.f);
    a->SetLookAtWeight(0.f);
    return;
  }
  if (Transform* look = lookObj.get()) {
    a->SetLookAtWeight(1.f);
    a->SetLookAtPosition(look->position());
  }
  if (Transform* hand = rightHandObj.get()) {
    a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1.f);
    a->SetIKRotationWeight(AvatarIKGoal::RightHand, 1.f);
    a->SetIKPosition(AvatarIKGoal::RightHand, hand->position());
    a->SetIKRotation(AvatarIKGoal::RightHand, hand->rotation());
  }
}

ENG_REGISTER(FeskMenuIK) {
  r.field("animator", &FeskMenuIK::animator)
      .field("ikActive", &FeskMenuIK::ikActive)
      .field("rightHandObj", &FeskMenuIK::rightHandObj)
      .field("lookObj", &FeskMenuIK::lookObj);
}
