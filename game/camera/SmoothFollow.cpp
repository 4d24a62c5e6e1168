#include "game/camera/SmoothFollow.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/common/Tags.h"

using namespace eng;

void SmoothFollow::Start() {
  if (GameObject* f = GameObject::Find(game::names::CamFollower)) target = f->transform();
}

void SmoothFollow::LateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  const float dt = Time::deltaTime;
  const float wantedYaw = t->eulerAngles().y;
  const float wantedHeight = t->position().y + height;
  // LerpAngle brings the difference into (-180, 180] first: the shorter way round.
  const float yaw = Mathf::LerpAngle(transform()->eulerAngles().y, wantedYaw, rotationDamping * dt);
  const float camHeight = Mathf::Lerp(transform()->position().y, wantedHeight, heightDamping * dt);
  Vec3 pos = t->position() - (Quat::Euler(0.f, yaw, 0.f) * Vec3::forward()) * distance;
  pos.y = camHeight;
  transform()->SetPosition(pos);
  transform()->LookAt(t->position());
}

ENG_REGISTER(SmoothFollow) {
  r.field("target", &SmoothFollow::target)
      .field("distance", &SmoothFollow::distance)
      .field("height", &SmoothFollow::height)
      .field("rotationDamping", &SmoothFollow::rotationDamping)
      .field("heightDamping", &SmoothFollow::heightDamping);
}
