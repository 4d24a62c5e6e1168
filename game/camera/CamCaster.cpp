#include "game/camera/CamCaster.h"

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "game/common/Tags.h"
#include "game/ground/TreeMatChanger.h"

using namespace eng;

namespace {

// The first thing along the look that the eye would stop at. A level tree is a trigger capsule
// (the truck swaps it for a physical tree on contact, never bumps into it), so the look takes in
// triggers: those of trees stop it, every other trigger (dialogue, stage and weather volumes, the
// camera's own bump sphere) is invisible and looked through.
bool FirstInSight(Vec3 from, Vec3 dir, float reach, std::vector<RaycastHit>& hits, RaycastHit& hit) {
  Physics::RaycastAll(from, dir, hits, reach, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide);
  for (const RaycastHit& h : hits) {
    if (!h.transform || !h.collider) continue;
    if (h.collider->isTrigger && !h.transform->gameObject()->CompareTag(game::tags::Tree)) continue;
    hit = h;
    return true;
  }
  return false;
}

}  // namespace

void CamCaster::Start() {
  CheckTimer = 0.3f;
  if (GameObject* p = GameObject::FindWithTag(game::tags::Player)) Car = p->transform();
}

void CamCaster::Update() {
  CheckTimer -= Time::deltaTime;
  if (CheckTimer > 0.f) return;
  if (Transform* car = Car.get()) {
    const Vec3 from = transform()->position();
    // Aim a little ahead of the truck; the ray goes on past the aim point, so a tree beyond it on
    // the same line is found too when nothing nearer is, but no farther than the camera draws
    // (a ray without end walks the broadphase across the whole level for trees nobody sees).
    const Vec3 dir = car->position() + car->forward() * 3.f - from;
    const Camera* cam = GetComponent<Camera>();
    const float reach = cam ? cam->farClipPlane : Mathf::Infinity;
    hit = RaycastHit{};
    if (FirstInSight(from, dir, reach, hits_, hit)) {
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
