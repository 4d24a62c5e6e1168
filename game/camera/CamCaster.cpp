#include "game/camera/CamCaster.h"

#include "engine/core/Time.h"
#include "game/common/Tags.h"
#include "game/ground/TreeMatChanger.h"

using namespace eng;

void CamCaster::Start() {
  CheckTimer = 0.3f;
  if (GameObject* p = GameObject::FindWithTag(game::tags::Player)) Car = p->transform();
}

void CamCaster::Update() {
  CheckTimer -= Time::deltaTime;
  if (CheckTimer > 0.f) return;
  if (Transform* car = Car.get()) {
    const Vec3 from = transform()->position();
    // Aim a little ahead of the truck; the ray has no length limit, so a tree beyond the aim
    // point on the same line is found too when nothing nearer is.
    const Vec3 dir = car->position() + car->forward() * 3.f - from;
    hit = RaycastHit{};
    if (Physics::Raycast(from, dir, hit, Mathf::Infinity, ~(1 << Physics::IgnoreRaycastLayer)) && hit.transform) {
      GameObject* g = hit.transform->gameObject();
      if (g->CompareTag(game::tags::Tree)) {
        g->AddComponent<TreeMatChanger>();
        g->layer = Physics::IgnoreRaycastLayer;
      }
    }
  }
  CheckTimer = 0.3f;
}

ENG_REGISTER(CamCaster) { r.field("CheckTimer", &CamCaster::CheckTimer).field("Car", &CamCaster::Car); }
