#include "game/ground/SandParticler.h"

#include "engine/physics/WheelCollider.h"
#include "game/common/FloatEuler.h"

using namespace eng;

void SandParticler::Start() {
  Transform* p = transform()->parent();
  myc = p ? p->gameObject()->GetComponent<WheelCollider>() : nullptr;
}

void SandParticler::Update() {
  if (myc && myc->motorTorque != 0.f) y = myc->motorTorque > 0.f ? 0.f : 180.f;
  // The emitter takes one of two yaws; the rotation is only made again when the yaw changed or
  // something else turned the emitter.
  Transform* t = transform();
  if (written_ && y == writtenY_ && game::SameQuat(t->localRotation(), writtenRotation_)) return;
  t->SetLocalEulerAngles(Vec3{0.f, y, 0.f});
  writtenRotation_ = t->localRotation();
  writtenY_ = y;
  written_ = true;
}

ENG_REGISTER(SandParticler) { r.field("y", &SandParticler::y); }
