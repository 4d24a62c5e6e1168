/*
 * Sets the smoke's emission rate each frame from the gear and revolutions, using the two
 * components Start looks up; if either is null, the rate stays as it was.
 */
#include "game/vehicle/Exhaust.h"

#include "engine/render/ParticleSystem.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;

float Exhaust::Rate(int currentGear, float engineRPM) {
  // In gear index 0, 2000 rpm gives 25.
  return currentGear != 0 ? 5.f : engineRPM / 4000.f * 40.f + 5.f;
}

void Exhaust::Start() {
  myc = transform()->root()->GetComponent<TRK_CarControllerV3>();
  myParticleSystem = GetComponent<ParticleSystem>();
}

EmissionModule* Exhaust::emissionModule() const {
  return myParticleSystem ? &myParticleSystem->emission : nullptr;
}

void Exhaust::Update() {
  if (!myc || !myParticleSystem) return;
  emissionModule()->rateOverTime = Rate(myc->currentGear, myc->engineRPM);
}

ENG_REGISTER(Exhaust) {}
