// The recover key (Backspace, pad Back): the truck is set upright on the ground where it stands,
// turned along the stage's course, behind a short fade. It costs nothing but the fade; the game
// is not paused, so the stage timer goes on. Trailers come along at their distance behind it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/common/Tags.h"
#include "game/flow/GameEngine.h"
#include "game/vehicle/TRK_TruckTrailer.h"

using namespace eng;

namespace {

constexpr float kFadeIn = 0.25f, kFadeOut = 0.35f;  // s, game time
// The truck comes down this far above its resting height, so the wheels settle onto the ground.
constexpr float kDropHeight = 0.3f;  // m

bool UnderRoot(Transform* t, Transform* root) {
  for (; t; t = t->parent())
    if (t == root) return true;
  return false;
}

// The ground under a point: the nearest hit below that is not part of `ignore` (the truck and its
// trailers) and not a trigger.
bool GroundBelow(Vec3 p, const std::vector<Transform*>& ignore, Vec3& ground) {
  for (const RaycastHit& h : Physics::RaycastAll(p + Vec3{0, 30, 0}, Vec3::down(), 80.f, Physics::DefaultRaycastLayers,
                                                 QueryTriggerInteraction::Ignore)) {
    bool own = false;
    for (Transform* r : ignore) own |= UnderRoot(h.transform, r);
    if (own) continue;
    ground = h.point;
    return true;
  }
  return false;
}

// The direction of the course at its point nearest p (flat), or zero without a course.
Vec3 CourseDirection(const GameEngine& ge, Vec3 p) {
  if (ge.Stage < 0 || ge.Stage >= int(ge.Stages.size()) || !ge.Stages[size_t(ge.Stage)]) return Vec3::zero();
  Transform* c = ge.Stages[size_t(ge.Stage)]->transform()->Find("Course");
  LineRenderer* line = c ? c->gameObject()->GetComponent<LineRenderer>() : nullptr;
  if (!line || line->positionCount() < 2) return Vec3::zero();
  float best = std::numeric_limits<float>::max();
  Vec3 dir = Vec3::zero();
  for (int i = 0; i + 1 < line->positionCount(); ++i) {
    Vec3 a = line->GetPosition(i), b = line->GetPosition(i + 1);
    if (!line->useWorldSpace) a = line->transform()->TransformPoint(a), b = line->transform()->TransformPoint(b);
    Vec3 ab{b.x - a.x, 0, b.z - a.z};
    const float len2 = ab.sqrMagnitude();
    if (len2 < 1e-6f) continue;
    const float t = std::clamp(((p.x - a.x) * ab.x + (p.z - a.z) * ab.z) / len2, 0.f, 1.f);
    const float dx = p.x - (a.x + ab.x * t), dz = p.z - (a.z + ab.z * t);
    if (dx * dx + dz * dz < best) best = dx * dx + dz * dz, dir = ab.normalized();
  }
  return dir;
}

}  // namespace

void GameEngine::MeasureRecoverHeight() {
  GameObject* truck = GameObject::FindWithTag(game::tags::Player);
  Vec3 ground;
  if (truck && GroundBelow(truck->transform()->position(), {truck->transform()}, ground))
    recoverHeight_ = std::clamp(truck->transform()->position().y - ground.y, 0.5f, 2.5f);
}

GameObject* GameEngine::RecoverFade() {
  if (recoverFade_) return recoverFade_.get();
  GameObject* go = GameObject::Create("RecoverFade", gameObject()->scene());
  auto* rt = go->AddComponent<RectTransform>();
  go->transform()->SetParent(transform(), false);
  rt->anchorMin = Vec2{0, 0};
  rt->anchorMax = Vec2{1, 1};
  rt->sizeDelta = Vec2{0, 0};
  auto* img = go->AddComponent<Image>();
  img->color = Color{0, 0, 0, 0};
  img->raycastTarget = false;
  go->SetActive(false);
  recoverFade_ = go;
  return go;
}

void GameEngine::PlaceTruckUpright() {
  GameObject* truck = GameObject::FindWithTag(game::tags::Player);
  if (!truck) return;
  Transform* t = truck->transform();
  std::vector<Transform*> own{t};
  std::vector<TRK_TruckTrailer*> trailers;
  for (TRK_TruckTrailer* tr : FindObjectsOfType<TRK_TruckTrailer>()) {
    trailers.push_back(tr);
    own.push_back(tr->transform());
  }
  const Vec3 at = t->position();
  Vec3 ground;
  if (!GroundBelow(at, own, ground)) {
    Debug::LogWarning("GameEngine: no ground under the truck at ", at, "; it stays where it is");
    return;
  }
  Vec3 forward = CourseDirection(*this, at);
  if (forward.sqrMagnitude() < 1e-6f) forward = Vec3{t->forward().x, 0, t->forward().z}.normalized();
  if (forward.sqrMagnitude() < 1e-6f) forward = Vec3::forward();
  const Quat upright = Quat::LookRotation(forward);
  const Vec3 pos = ground + Vec3{0, recoverHeight_ + kDropHeight, 0};
  // Trailers keep their distance behind the hitch, in the new heading.
  for (TRK_TruckTrailer* tr : trailers) {
    Transform* tt = tr->transform();
    const Vec3 d = tt->position() - at;
    const float back = std::sqrt(d.x * d.x + d.z * d.z);
    Vec3 tg;
    Vec3 tp = pos - forward * back;
    if (GroundBelow(tp, own, tg)) tp.y = tg.y + recoverHeight_ + kDropHeight;
    tt->SetPosition(tp);
    tt->SetRotation(upright);
    if (auto* rb = tt->gameObject()->GetComponent<Rigidbody>()) rb->SetVelocity(Vec3::zero()), rb->SetAngularVelocity(Vec3::zero());
  }
  t->SetPosition(pos);
  t->SetRotation(upright);
  if (auto* rb = truck->GetComponent<Rigidbody>()) {
    rb->SetVelocity(Vec3::zero());
    rb->SetAngularVelocity(Vec3::zero());
  }
  Debug::Log("GameEngine: truck recovered at ", pos);
}

Routine GameEngine::RecoverTruck() {
  if (recovering_ || cantclose) co_return;
  recovering_ = true;
  GameObject* fade = RecoverFade();
  auto* img = fade->GetComponent<Image>();
  fade->SetActive(true);
  for (float s = 0.f; s < kFadeIn; s += Time::deltaTime) {
    img->color.a = s / kFadeIn;
    co_await NextFrame{};
  }
  img->color.a = 1.f;
  PlaceTruckUpright();
  for (float s = 0.f; s < kFadeOut; s += Time::deltaTime) {
    img->color.a = 1.f - s / kFadeOut;
    co_await NextFrame{};
  }
  fade->SetActive(false);
  recovering_ = false;
}
