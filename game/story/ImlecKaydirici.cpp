/*
 * Slides its object towards one point and starts again from another, and builds such objects from
 * a template with both ends filled in. Without a target it stays put.
 */
#include "game/story/ImlecKaydirici.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Vec3.h"

ENG_REGISTER(ImlecKaydirici) {
  r.field("TargetPoint", &ImlecKaydirici::TargetPoint)
      .field("StartPoint", &ImlecKaydirici::StartPoint)
      .field("speed", &ImlecKaydirici::speed);
}

void ImlecKaydirici::Update() {
  eng::Transform* target = TargetPoint.get();
  if (!target) return;
  eng::Transform* t = transform();
  const eng::Vec3 to = target->position();
  if (eng::Vec3::Distance(t->position(), to) > 0.03f) {
    // MoveTowards stops at the target, so a long frame cannot overshoot; the next frame then jumps
    // back.
    t->SetPosition(eng::Vec3::MoveTowards(t->position(), to, speed * eng::Time::deltaTime));
  } else if (eng::Transform* start = StartPoint.get()) {
    t->SetPosition(start->position());
  }
}

namespace game::story {

eng::GameObject* MakePointer(eng::GameObject* tmpl, eng::Transform* start, eng::Transform* end) {
  if (!tmpl || !start || !end) {
    eng::Debug::LogWarning("story: a pointer needs its template and both slide ends");
    return nullptr;
  }
  eng::GameObject* copy = eng::Instantiate(tmpl, eng::Vec3::zero(), eng::Quat::Identity());
  if (!copy) return nullptr;
  // A template without the component still gives a copy, which the caller gets with no slide ends
  // set.
  if (auto* slide = copy->GetComponent<ImlecKaydirici>()) {
    slide->StartPoint = start;
    slide->TargetPoint = end;
  }
  return copy;
}

}  // namespace game::story
