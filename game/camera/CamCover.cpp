/*
 * Turns bumps of a trigger sphere into a countdown that decides where the follow target slides.
 * Start builds the sphere and looks up the objects, OnTriggerEnter only rearms the countdown, and
 * Update alone moves the target.
 */
#include "game/camera/CamCover.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/Tags.h"

using namespace eng;

void CamCover::Start() {
  auto* sphere = gameObject()->AddComponent<SphereCollider>();
  sphere->radius = 0.35f;
  sphere->isTrigger = true;
  sphere->MarkDirty();
  // Kinematic: the sphere rides with the camera and only reports what it meets.
  auto* body = gameObject()->AddComponent<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  if (GameObject* f = GameObject::Find(game::names::CamFollower)) myf = f->transform();
  pl = GameObject::FindWithTag(game::tags::Player);
  work = true;
}

void CamCover::OnTriggerEnter(Collider* other) {
  if (!other) return;
  GameObject* g = other->gameObject();
  if (g->transform()->root()->gameObject() == pl.get()) return;
  // Dialogue trigger volumes are passed through without a shift.
  if (g->GetComponentByTypeName("TextTrigger")) return;
  if (g->CompareTag(game::tags::Tree)) return;
  // Set, not added: a bump with 1 s left gives 3 s again, not 4.
  timer = 3.f;
}

void CamCover::Update() {
  Transform* f = myf.get();
  const float dt = Time::deltaTime;
  if (!work) {
    // Leaving the chase view drops the shift at once, without easing; the cleared timer keeps an
    // old bump from resuming later.
    if (f) f->SetLocalPosition(Vec3::zero());
    timer = 0.f;
    return;
  }
  if (timer > 0.f) {
    timer -= dt;
    if (f && f->localPosition().x != 2.5f)
      f->SetLocalPosition(Vec3::Lerp(f->localPosition(), Vec3{2.5f, 0.f, 0.f}, 2.f * dt));
  } else if (f && f->localPosition().sqrMagnitude() >= 1e-10f) {
    // Stops writing once within 0.01 mm of the centre.
    f->SetLocalPosition(Vec3::Lerp(f->localPosition(), Vec3::zero(), 2.f * dt));
  }
}

ENG_REGISTER(CamCover) {
  r.field("timer", &CamCover::timer).field("pl", &CamCover::pl).field("myf", &CamCover::myf).field("work", &CamCover::work);
}
