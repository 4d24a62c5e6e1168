/*
 * Turns a needle about its local z axis by Value times MaxAngle each frame; with no flag set, its
 * rotation is left alone.
 */
#include "game/vehicle/Needles.h"

#include "game/common/FloatEuler.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;

void Needles::Start() { myc = transform()->root()->GetComponent<TRK_CarControllerV3>(); }

float Needles::Value() const {
  if (!myc) return 0.f;
  const TRK_CarControllerV3& c = *myc;
  float v = 0.f;
  if (RPM && c.maxEngineRPM != 0.f) v = c.engineRPM / c.maxEngineRPM;
  // With a zero maxspeed, v keeps what the RPM line gave it.
  if (KMH && c.maxspeed != 0.f) v = c.speed / c.maxspeed;
  if (Input) v = c._gasInput();
  // Full scale is 500, so a heat of 250 with MaxAngle -180 turns the needle to -90 degrees.
  if (Heat) v = c.EngineHeat / 500.f;
  return v;
}

void Needles::Update() {
  if (!myc || !(RPM || KMH || Input || Heat)) return;
  transform()->SetLocalRotation(game::EulerF(0.f, 0.f, Value() * MaxAngle));
}

ENG_REGISTER(Needles) {
  r.field("MaxAngle", &Needles::MaxAngle)
      .field("RPM", &Needles::RPM)
      .field("KMH", &Needles::KMH)
      .field("Input", &Needles::Input)
      .field("Heat", &Needles::Heat);
}
