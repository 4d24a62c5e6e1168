// The drive mode, steering method and quality switches set from the game's screens.
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "game/vehicle/StageCalls.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;

// 1: all-wheel mode (every wheel driven, the extra rear axles at full torque, first gear held,
// four times the heating). Anything else: rear drive with the automatic box.
void TRK_CarControllerV3::ChangeWheel(int IO) {
  TRK_Settings& s = Settings();
  if (IO == 1) {
    Heater = 4.f;
    _wheelTypeChoise = WheelType::AWD;
    applyEngineTorqueToExtraRearWheelColliders = true;
    s.useAutomaticGear = false;
    currentGear = 0;
  } else {
    Heater = 1.f;
    _wheelTypeChoise = WheelType::RWD;
    applyEngineTorqueToExtraRearWheelColliders = false;
    s.useAutomaticGear = true;
  }
}

// 0 on-screen wheel, 1 left/right buttons, anything else tilt. The on-screen controls follow on
// their next frame.
void TRK_CarControllerV3::SteerMethod(int x) {
  TRK_Settings& s = Settings();
  s.useSteeringWheelForSteering = x == 0;
  s.useAccelerometerForSteering = x != 0 && x != 1;
}

void TRK_CarControllerV3::Qualiter(int x) {
  TRK_Settings& s = Settings();
  s.dontUseAnyParticleEffects = x == 0 || x == 1;
  GameObject* driverGo = Driver ? Driver->gameObject() : nullptr;
  float farClip, fogEnd;
  if (x == 0) {
    // The driver's figure and the passenger's low-detail model go; the view gets short.
    if (Driver) game::vehicle::WriteBoolField(Driver, "ikActive", false);
    if (driverGo) driverGo->SetActive(false);
    if (GameObject* k = GameObject::Find("Kivro_Decimated")) k->SetActive(false);
    farClip = 20.f;
    fogEnd = 18.f;
  } else {
    if (driverGo) driverGo->SetActive(true);
    if (Driver) game::vehicle::WriteBoolField(Driver, "ikActive", true);
    if (brn) brn->SetActive(true);
    farClip = x == 1 || x == 2 ? 30.f : 35.f;
    fogEnd = x == 1 || x == 2 ? 28.f : 33.f;
  }
  if (Camera* cam = Camera::main()) cam->farClipPlane = farClip;
  RenderSettings::fogEndDistance = fogEnd;
}
