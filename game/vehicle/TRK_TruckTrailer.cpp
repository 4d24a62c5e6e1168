/*
 * Sets up the trailer's body once, then passes drive torque to its wheels on each physics step.
 * The torque is read from the truck's rear-right wheel, so the controller must be found among the
 * parents. Without that wheel the step ends early and the trailer wheels keep their last torque.
 */
#include "game/vehicle/TRK_TruckTrailer.h"

#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/ground/TRK_WheelCollider.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;

void TRK_TruckTrailer::Start() {
  rigid = GetComponent<Rigidbody>();
  // The marker's world position is converted because the body takes its centre of mass in local
  // space.
  if (rigid && COM) rigid->SetCenterOfMass(transform()->InverseTransformPoint(COM->position()));
  carController = GetComponentInParent<TRK_CarControllerV3>();
  if (carController) antiRoll = carController->antiRollFrontHorizontal;
  leftWheelColliders.clear();
  rightWheelColliders.clear();
  for (const auto& w : wheelColliders)
    if (w) (w->transform()->localPosition().x < 0.f ? leftWheelColliders : rightWheelColliders).push_back(w);
  if (rigid) {
    rigid->interpolation = int(RigidbodyInterpolation::None);
    rigid->interpolation = int(RigidbodyInterpolation::Interpolate);
  }
}

void TRK_TruckTrailer::FixedUpdate() {
  if (!carController || !carController->RearRightWheelCollider) return;
  WheelCollider* rr = carController->RearRightWheelCollider->wheelCollider();
  if (!rr) return;
  // A reading of 500 puts 50 on each trailer wheel.
  const float torque = rr->motorTorque / 10.f;
  for (const auto& w : wheelColliders)
    if (w) w->motorTorque = torque;
}

ENG_REGISTER(TRK_TruckTrailer) {
  r.field("COM", &TRK_TruckTrailer::COM).field("wheelColliders", &TRK_TruckTrailer::wheelColliders);
}
