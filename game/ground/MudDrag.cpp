#include "game/ground/MudDrag.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"

using namespace eng;

ENG_REGISTER(MudDrag) {
  r.field("target", &MudDrag::target)
      .field("applied", &MudDrag::applied)
      .field("buildUp", &MudDrag::buildUp)
      .field("maxDecel", &MudDrag::maxDecel);
}

void MudDrag::Add(Rigidbody* rb, float share) {
  if (!rb) return;
  GameObject* go = rb->gameObject();
  MudDrag* m = go->GetComponent<MudDrag>();
  if (!m) m = go->AddComponent<MudDrag>();
  m->target = std::max(0.f, m->target + share);
  if (m->target < 1e-6f) m->target = 0.f;  // shares added and taken away leave no float dust
}

void MudDrag::FixedUpdate() {
  Rigidbody* rb = GetComponent<Rigidbody>();
  if (!rb) return;
  const float v = rb->velocity().magnitude();
  // At a crawl the whole share holds; faster, only what keeps the braking at maxDecel.
  const float want = v > 0.1f ? std::min(target, maxDecel / v) : target;
  const float next = want > applied ? Mathf::MoveTowards(applied, want, buildUp * Time::fixedDeltaTime) : want;
  rb->drag = std::max(0.f, rb->drag + (next - applied));
  applied = next;
}
