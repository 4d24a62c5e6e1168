// The gear knob, the timed gear change, the automatic box and the clutch of the truck.
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/WheelCollider.h"
#include "game/common/Tags.h"
#include "game/ground/TRK_WheelCollider.h"
#include "game/vehicle/StageCalls.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/common/TRK_CreateAudioSource.h"

using namespace eng;

// Lever positions: 0 park, 1 reverse, 2 neutral, 3 drive. The flags change at once; the gear and
// the direction change when the started routine ends. Park keeps the previous gear and direction.
void TRK_CarControllerV3::GearKnob(int pos) {
  switch (pos) {
    case 0:
      ParkPos = true;
      NullPos = false;
      reversele = false;
      break;
    case 1:
      StartCoroutine("ChangingGear", Value(-1));
      semiAutomaticGear = false;
      ParkPos = false;
      NullPos = false;
      reversele = true;
      break;
    case 2:
      StartCoroutine("ChangingGear", Value(0));
      semiAutomaticGear = false;
      ParkPos = false;
      NullPos = true;
      reversele = false;
      break;
    case 3:
      // Drive starts in the second gear index; the box drops to first when slow.
      StartCoroutine("ChangingGear", Value(1));
      semiAutomaticGear = true;
      ParkPos = false;
      NullPos = false;
      reversele = false;
      break;
    default:
      break;  // not a lever position
  }
}

Routine TRK_CarControllerV3::ChangingGear(int gear) {
  changingGear = true;  // no gas, and the clutch opens, until the change ends
  if (GameObject::FindWithTag(game::tags::Driver)) game::vehicle::CallOp(Driver.get(), "ChangeGear");
  TRK_Settings& s = Settings();
  if (s.useTelemetry) Debug::Log("Shifted to: ", gear);
  Debug::Log(static_cast<int>(s.gearShiftingClips.size()));
  if (!s.gearShiftingClips.empty()) {
    const auto& clips = s.gearShiftingClips;
    std::shared_ptr<AudioClip> clip = clips.empty() ? nullptr : clips[size_t(Random::Range(0, int(clips.size())))];
    gearShiftingSound = TRK_CreateAudioSource::NewAudioSource(gameObject(), "Gear Shifting AudioSource", 0, 0.5f,
                                                             s.maxGearShiftingSoundVolume, clip, false, true, true);
    if (gearShiftingSound) {
      gearShiftingSound->spatialBlend = 0.f;
      if (!gearShiftingSound->isPlaying()) gearShiftingSound->Play();
    }
  }
  co_await WaitForSeconds{gearShiftingDelay};
  if (gear == -1) {
    currentGear = 0;
    direction = -1;
  } else {
    currentGear = gear;
    direction = 1;
  }
  changingGear = false;
}

void TRK_CarControllerV3::GearBox() {
  const TRK_Settings& s = Settings();
  if (s.useAutomaticGear && currentGear >= 0) {
    const int n = int(targetSpeedForGear.size());
    float flRpm = FrontLeftWheelCollider && FrontLeftWheelCollider->wheelCollider()
                      ? FrontLeftWheelCollider->wheelCollider()->rpm()
                      : 0.f;
    // Up: only while the front-left wheel rolls forward (in drive not while reversing).
    if (currentGear < totalGears - 1 && !changingGear && currentGear < n &&
        speed >= targetSpeedForGear[size_t(currentGear)] && flRpm > 0.f) {
      if (!semiAutomaticGear || direction != -1) StartCoroutine("ChangingGear", Value(currentGear + 1));
    }
    // Down: below 80 % of the previous gear's up-shift speed; never in reverse.
    if (currentGear >= 1 && !changingGear && currentGear - 1 < n &&
        speed < targetSpeedForGear[size_t(currentGear - 1)] * 0.8f && direction != -1)
      StartCoroutine("ChangingGear", Value(currentGear - 1));
  }
  // Reverse beeper, in every mode; louder and higher the faster the rear wheel turns.
  if (reversingSound) {
    if (reversele) {
      if (!reversingSound->isPlaying()) reversingSound->Play();
      float rr = RearRightWheelCollider && RearRightWheelCollider->wheelCollider()
                     ? RearRightWheelCollider->wheelCollider()->rpm()
                     : 0.f;
      reversingSound->volume = std::fabs(rr) / 100.f;
      reversingSound->pitch = reversingSound->volume;
    } else {
      if (reversingSound->isPlaying()) reversingSound->Stop();
      reversingSound->volume = 0.f;
      reversingSound->pitch = 0.f;
    }
  }
}

void TRK_CarControllerV3::Clutch() {
  // Idle throttle pushes the engine toward minEngineRPM.
  idleInput = engineRunning && minEngineRPM > 0.f ? 1.f - Mathf::Clamp01(engineRPM / minEngineRPM) : 0.f;
  // The clutch eases toward its target in about 0.2 s.
  const float t = Mathf::Clamp01(Time::fixedDeltaTime * 5.f);
  float target;
  if (currentGear != 0) {
    // Above first: open while changing, closed otherwise.
    target = changingGear ? 1.f : 0.f;
  } else if (useClutchMarginAtFirstGear && launched < 0.25f) {
    // A truck pulling away slips its clutch fully for the first 0.25 s of accumulated gas.
    target = 1.f;
  } else {
    // Otherwise it closes with the pedal to clutchInertia, and to 0 by the first up-shift speed.
    float rl = RearLeftWheelCollider ? RearLeftWheelCollider->wheelRPMToSpeed : 0.f;
    float rr = RearRightWheelCollider ? RearRightWheelCollider->wheelRPMToSpeed : 0.f;
    float up = targetSpeedForGear.empty() ? 0.f : targetSpeedForGear[0];
    float r = up > 0.f ? Mathf::Clamp01(((rl + rr) * 0.5f) / up) : 1.f;
    float c = clutchInertia * (1.f - r);
    target = 1.f + (c - 1.f) * Mathf::Clamp01(std::fabs(_gasInput()));
  }
  clutchInput = clutchInput + (target - clutchInput) * t;
  // Cut gas, the handbrake and neutral open it fully.
  if (cutGas || handbrakeInput >= 0.1f) clutchInput = 1.f;
  if (NGear) clutchInput = 1.f;
  // The clutch stays within 0..1.
  clutchInput = Mathf::Clamp01(clutchInput);
}
