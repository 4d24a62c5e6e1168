/*
 * Drives a character's right hand and gaze through the animator's IK pass. LateUpdate turns the
 * truck's brake input into the hand's weight and moves the look point toward the current gaze
 * target; OnAnimatorIK hands both to the animator. A trigger volume starts the Glance routine,
 * which only swaps Target, so the gaze still moves gradually.
 */
#include "game/camera/ZoltIkControl.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "game/common/Tags.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;

void ZoltIkControl::Start() {
  animator = GetComponent<Animator>();
  if (GameObject* p = GameObject::FindWithTag(game::tags::Player)) myc = p->GetComponent<TRK_CarControllerV3>();
  Target = LookForward;
}

void ZoltIkControl::LateUpdate() {
  Weight = myc ? Mathf::Clamp01(myc->brakeInput) : 0.f;
  // At 0.02 s a frame the factor is 0.1: the point covers a tenth of the remaining gap.
  if (Transform* look = lookObj.get(); look && Target)
    look->SetPosition(Vec3::Lerp(look->position(), Target->position(), 5.f * Time::deltaTime));
}

void ZoltIkControl::OnTriggerEnter(Collider* other) {
  if (Once || !other || !other->gameObject()->CompareTag(game::tags::CamTrigger)) return;
  // Set before the routine starts and cleared at its end about 12 s later (1 + 3 + 8), so volumes
  // entered meanwhile start no second glance.
  Once = true;
  StartCoroutine(Glance());
}

Routine ZoltIkControl::Glance() {
  co_await WaitForSeconds{1.f};
  Target = LookDriver;
  co_await WaitForSeconds{3.f};
  Target = LookForward;
  co_await WaitForSeconds{8.f};
  Once = false;
}

void ZoltIkControl::OnAnimatorIK(int) {
  Animator* a = animator.get();
  if (!a) return;
  if (!ikActive) {
    a->ReleaseGoal(AvatarIKGoal::RightHand);
    a->SetLookAtWeight(0.f);
    return;
  }
  if (Transform* look = lookObj.get()) a->LookAtTarget(*look, 1.f);
  if (Transform* hand = rightHandObj.get()) {
    a->SetGoal(AvatarIKGoal::RightHand, *hand, Weight);
  }
}

ENG_REGISTER(ZoltIkControl) {
  r.field("animator", &ZoltIkControl::animator)
      .field("ikActive", &ZoltIkControl::ikActive)
      .field("rightHandObj", &ZoltIkControl::rightHandObj)
      .field("LookForward", &ZoltIkControl::LookForward)
      .field("LookDriver", &ZoltIkControl::LookDriver)
      .field("Target", &ZoltIkControl::Target)
      .field("lookObj", &ZoltIkControl::lookObj)
      .field("Weight", &ZoltIkControl::Weight)
      .field("myc", &ZoltIkControl::myc)
      .field("Once", &ZoltIkControl::Once)
      .op("Glance", &ZoltIkControl::Glance);
}
