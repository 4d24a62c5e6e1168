#include "game/camera/SmoothFollow.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "game/common/Tags.h"

using namespace eng;

namespace {
constexpr float kHoldClear = 1.f;  // s the view must stay clear before the camera eases back
constexpr float kRiseSpeed = 2.5f, kFallSpeed = 0.7f;  // sightBlend per second
}  // namespace

void SmoothFollow::Start() {
  if (GameObject* f = GameObject::Find(game::names::CamFollower)) target = f->transform();
  if (GameObject* p = GameObject::FindWithTag(game::tags::Player)) truck_ = p->transform();
}

bool SmoothFollow::SightBlocked(Vec3 from, Vec3 to) const {
  const Vec3 d = to - from;
  const float len = d.magnitude();
  if (len < 0.5f) return false;
  RaycastHit hit;
  // Rays ignore triggers (volumes, the camera's own sphere); the first thing hit decides.
  if (!Physics::Raycast(from, d, hit, len, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore)) return false;
  for (Transform* p = hit.transform; p; p = p->parent())
    if (p == truck_.get()) return false;
  return true;
}

void SmoothFollow::LateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  const float dt = Time::deltaTime;
  const float wantedYaw = t->eulerAngles().y;
  const float wantedHeight = t->position().y + height;
  // LerpAngle brings the difference into (-180, 180] first: the shorter way round.
  const float yaw = Mathf::LerpAngle(transform()->eulerAngles().y, wantedYaw, rotationDamping * dt);
  // The height eases from where it was before any line-of-sight rise, so the rise never adds up.
  const float fromHeight = transform()->position().y - lastRise_;
  const float camHeight = Mathf::Lerp(fromHeight, wantedHeight, heightDamping * dt);
  Vec3 pos = t->position() - (Quat::Euler(0.f, yaw, 0.f) * Vec3::forward()) * distance;
  pos.y = camHeight;
  // Keep the truck in sight: rise and pull in while the view is blocked, ease back once clear.
  if (truck_) {
    const Vec3 look = t->position();
    Vec3 seen = look + (pos - look) * (1.f - sightPullIn * sightBlend);
    seen.y += sightRise * sightBlend;
    clearFor_ = SightBlocked(seen, look) || SightBlocked(pos, look) ? 0.f : clearFor_ + dt;
    const float want = clearFor_ < kHoldClear ? 1.f : 0.f;
    sightBlend = Mathf::MoveTowards(sightBlend, want, (want > sightBlend ? kRiseSpeed : kFallSpeed) * dt);
    pos = look + (pos - look) * (1.f - sightPullIn * sightBlend);
    lastRise_ = pos.y - camHeight + sightRise * sightBlend;
    pos.y += sightRise * sightBlend;
  }
  transform()->SetPosition(pos);
  transform()->LookAt(t->position());
}

ENG_REGISTER(SmoothFollow) {
  r.field("target", &SmoothFollow::target)
      .field("distance", &SmoothFollow::distance)
      .field("height", &SmoothFollow::height)
      .field("rotationDamping", &SmoothFollow::rotationDamping)
      .field("heightDamping", &SmoothFollow::heightDamping)
      .field("sightRise", &SmoothFollow::sightRise)
      .field("sightPullIn", &SmoothFollow::sightPullIn)
      .field("sightBlend", &SmoothFollow::sightBlend);
}
