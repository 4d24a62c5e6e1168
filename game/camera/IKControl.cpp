/*
 * Eases a marker toward the place the right hand should be and gives that marker to the Animator
 * as the hand's goal. ChangeGear, HoldCrank and ReleaseCrank only switch Target; Update moves the
 * marker and OnAnimatorIK reads it, so a switch shows as a glide, not a jump.
 */
#include "game/camera/IKControl.h"

#include "engine/core/Time.h"
#include "game/common/Tags.h"

using namespace eng;

void IKControl::Start() {
  animator = GetComponent<Animator>();
  // The marker starts on the rest pose, so the hand does not glide in from wherever the scene left
  // it.
  if (Transform* rest = rightHandObj.get(); rest && RightHandFollow)
    RightHandFollow->SetPositionAndRotation(rest->position(), rest->rotation());
  Target = rightHandObj;
  if (GameObject* canvas = GameObject::Find(game::names::Canvas)) if (CrankPull* winch = canvas->GetComponent<CrankPull>()) myh = dynamic_cast<Component*>(winch);
}

void IKControl::ChangeGear() {
  // A call during a reach is dropped, so it neither extends the second nor starts another
  // coroutine.
  if (Changing) return;
  Changing = true;
  Target = GearKnob;
  StartCoroutine(GearReach());
}

Routine IKControl::GearReach() {
  co_await WaitForSeconds{1.f};
  // Back to the crank when the winch pulls at this moment, else to the wheel.
  const auto* winch = dynamic_cast<const CrankPull*>(myh.get());
  // Chosen after the wait, so a pull that began or ended during the reach counts.
  Target = (winch && winch->Pulling()) ? Crank : rightHandObj;
  Changing = false;
}

void IKControl::HoldCrank() { Target = Crank; }
void IKControl::ReleaseCrank() { Target = rightHandObj; }

void IKControl::Update() {
  Transform* f = RightHandFollow.get();
  Transform* t = Target.get();
  if (!f || !t) return;
  const Vec3 to = t->position();
  const float sq = (f->position() - to).sqrMagnitude();
  if (sq < 1e-10f) return;  // already there: not even the rotation
  // Beyond 5 cm the marker covers a share of the remaining gap: at 0.02 s a frame k is 0.1, so 1 m
  // shrinks to 0.9 m. Closer in it snaps, since such steps alone only approach the target.
  if (sq > 0.05f * 0.05f) {
    const float k = 5.f * Time::deltaTime;
    f->SetPosition(Vec3::Lerp(f->position(), to, k));
    f->SetRotation(Quat::Slerp(f->rotation(), t->rotation(), k));
  } else {
    f->SetPositionAndRotation(to, t->rotation());
  }
}

void IKControl::OnAnimatorIK(int) {
  Animator* a = animator.get();
  if (!a) return;
  if (!ikActive) {
    // Only the right hand and the gaze are let go; the other goals are left as they are.
    a->ReleaseGoal(AvatarIKGoal::RightHand);
    a->SetLookAtWeight(0.f);
    return;
  }
  if (Transform* look = lookObj.get()) a->LookAtTarget(*look, 1.f);
  if (rightHandObj) {
    // The goal is the eased marker (the rest target itself when the scene has no marker).
    Transform* hand = RightHandFollow ? RightHandFollow.get() : rightHandObj.get();
    a->SetGoal(AvatarIKGoal::RightHand, *hand, 1.f);
  }
  // Left hand and foot are optional and go straight to their targets, without easing.
  if (Transform* left = leftHandObj.get()) {
    a->SetGoal(AvatarIKGoal::LeftHand, *left, 1.f);
  }
  if (Transform* foot = RightFootPos.get()) {
    a->SetGoal(AvatarIKGoal::RightFoot, *foot, 1.f);
  }
}

ENG_REGISTER(IKControl) {
  r.field("animator", &IKControl::animator)
      .field("ikActive", &IKControl::ikActive)
      .field("rightHandObj", &IKControl::rightHandObj)
      .field("RightHandFollow", &IKControl::RightHandFollow)
      .field("leftHandObj", &IKControl::leftHandObj)
      .field("lookObj", &IKControl::lookObj)
      .field("RightFootPos", &IKControl::RightFootPos)
      .field("Target", &IKControl::Target)
      .field("GearKnob", &IKControl::GearKnob)
      .field("Crank", &IKControl::Crank)
      .field("Changing", &IKControl::Changing)
      .field("myh", &IKControl::myh)
      .op("ChangeGear", &IKControl::ChangeGear)
      .op("HoldCrank", &IKControl::HoldCrank)
      .op("ReleaseCrank", &IKControl::ReleaseCrank)
      .op("GearReach", &IKControl::GearReach);
}
