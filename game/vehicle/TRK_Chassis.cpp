/*
 * Derives a pitch and a roll angle from the truck's motion and lays them over the model's resting
 * rotation. Start must find the controller among the parents first, since its lean factors replace
 * the ones set here. FixedUpdate eases the two angles and Update applies them.
 */
#include "game/vehicle/TRK_Chassis.h"

#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/FloatEuler.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;

void TRK_Chassis::Start() {
  car_ = GetComponentInParent<TRK_CarControllerV3>();
  rest_ = transform()->localRotation();
  if (car_) {
    chassisVerticalLean = car_->chassisVerticalLean;
    chassisHorizontalLean = car_->chassisHorizontalLean;
  }
}

void TRK_Chassis::FixedUpdate() {
  if (!car_ || !car_->rigid) return;
  Rigidbody* rb = car_->rigid;
  Transform* t = car_->transform();
  Vec3 v = t->InverseTransformDirection(rb->velocity());
  float dt = Time::fixedDeltaTime > 0.f ? Time::fixedDeltaTime : 0.02f;
  // Both velocities are in the truck's own axes. Braking at 10 m/s^2 with factor 4 gives a pitch
  // target of +4 degrees; the clamp takes over at 12.5.
  Vec3 accel = (v - lastVelocity_) / dt;
  lastVelocity_ = v;
  float yaw = t->InverseTransformDirection(rb->angularVelocity()).y;
  // Nose up under acceleration, roll out of the turn; small angles only.
  pitch_ = Mathf::Lerp(pitch_, Mathf::Clamp(-accel.z / 10.f * chassisVerticalLean, -5.f, 5.f), dt * 5.f);
  roll_ = Mathf::Lerp(roll_, Mathf::Clamp(yaw * chassisHorizontalLean, -5.f, 5.f), dt * 5.f);
}

void TRK_Chassis::Update() { transform()->SetLocalRotation(rest_ * game::EulerF(pitch_, 0.f, roll_)); }

ENG_REGISTER(TRK_Chassis) {
  r.field("chassisVerticalLean", &TRK_Chassis::chassisVerticalLean)
      .field("chassisHorizontalLean", &TRK_Chassis::chassisHorizontalLean);
}
