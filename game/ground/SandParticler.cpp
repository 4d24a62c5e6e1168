#include "game/ground/SandParticler.h"

#include "engine/physics/WheelCollider.h"

using namespace eng;

void SandParticler::Start() {
  Transform* p = transform()->parent();
  myc = p ? p->gameObject()->GetComponent<WheelCollider>() : nullptr;
}

void SandParticler::Update() {
  if (myc && myc->motorTorque != 0.f) y = myc->motorTorque > 0.f ? 0.f : 180.f;
  transform()->SetLocalEulerAngles(Vec3{0.f, y, 0.f});
}

ENG_REGISTER(SandParticler) { r.field("y", &SandParticler::y); }
