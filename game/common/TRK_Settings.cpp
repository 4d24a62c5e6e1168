/*
 * Keeps one settings record for the whole process and turns its key names into key codes on
 * demand. Instance() fills a cached pointer that ResetInstance() empties, and Keys() keeps the
 * codes inside the record itself, so a newly loaded record resolves its own names.
 */
#include "game/common/TRK_Settings.h"

#include "engine/core/Log.h"
#include "engine/res/Resources.h"

using namespace eng;

namespace {
// A function-local static exists from its first use, whatever the order of static initialisation.
// The reference lets Instance() and ResetInstance() change the same pointer.
std::shared_ptr<TRK_Settings>& Cached() {
  static std::shared_ptr<TRK_Settings> s;
  return s;
}
}  // namespace

std::shared_ptr<TRK_Settings> TRK_Settings::Instance() {
  auto& c = Cached();
  if (!c) {
    c = Resources::Load<TRK_Settings>(kResourcePath);
    if (!c) {
      Debug::LogError("TRK_Settings: no settings asset at ", kResourcePath, "; using the defaults");
      // The fallback is cached as well, so neither the load nor the error repeats until
      // ResetInstance().
      c = std::make_shared<TRK_Settings>();
    }
  }
  return c;
}

// Drops only the cache's share: a caller still holding the old pointer keeps the old record alive,
// while the next Instance() loads afresh.
void TRK_Settings::ResetInstance() { Cached().reset(); }

// Names changed after the first call have no effect on this record's codes.
const TRK_Settings::KeyCodes& TRK_Settings::Keys() {
  if (!keysResolved_) {
    auto code = [](const std::string& n) {
      KeyCode k = Key::FromName(n);
      // Only a non-empty name is reported; an empty one with code 0 passes silently. Either way
      // the code is stored and the remaining names are still resolved.
      if (k == 0 && !n.empty()) Debug::LogWarning("TRK_Settings: unknown key name \"", n, "\"");
      return k;
    };
    // The order must match the member order of KeyCodes. All members share one type, so two
    // swapped entries would compile and quietly exchange their keys.
    keys_ = {code(handbrakeKB), code(startEngineKB), code(lowBeamHeadlightsKB), code(highBeamHeadlightsKB),
             code(rightIndicatorKB), code(leftIndicatorKB), code(hazardIndicatorKB), code(shiftGearUp),
             code(shiftGearDown), code(NGear), code(boostKB)};
    keysResolved_ = true;
  }
  return keys_;
}

ENG_REGISTER(TRK_Settings) {
  // keys_ and keysResolved_ are not registered, being derived from the names below.
  r.field("overrideFixedTimeStep", &TRK_Settings::overrideFixedTimeStep)
      .field("fixedTimeStep", &TRK_Settings::fixedTimeStep)
      .field("maxAngularVelocity", &TRK_Settings::maxAngularVelocity)
      .field("behaviorType", &TRK_Settings::behaviorType)
      .field("controllerType", &TRK_Settings::controllerType)
      .field("useAutomaticGear", &TRK_Settings::useAutomaticGear)
      .field("runEngineAtAwake", &TRK_Settings::runEngineAtAwake)
      .field("autoReset", &TRK_Settings::autoReset)
      .field("useTelemetry", &TRK_Settings::useTelemetry)
      .field("useAccelerometerForSteering", &TRK_Settings::useAccelerometerForSteering)
      .field("useSteeringWheelForSteering", &TRK_Settings::useSteeringWheelForSteering)
      .field("dontUseAnyParticleEffects", &TRK_Settings::dontUseAnyParticleEffects)
      .field("dontUseSkidmarks", &TRK_Settings::dontUseSkidmarks)
      .field("useSharedAudioSources", &TRK_Settings::useSharedAudioSources)
      .field("skidmarksManager", &TRK_Settings::skidmarksManager)
      .field("gearShiftingClips", &TRK_Settings::gearShiftingClips)
      .field("crashClips", &TRK_Settings::crashClips)
      .field("reversingClip", &TRK_Settings::reversingClip)
      .field("windClip", &TRK_Settings::windClip)
      .field("brakeClip", &TRK_Settings::brakeClip)
      .field("maxGearShiftingSoundVolume", &TRK_Settings::maxGearShiftingSoundVolume)
      .field("maxCrashSoundVolume", &TRK_Settings::maxCrashSoundVolume)
      .field("maxWindSoundVolume", &TRK_Settings::maxWindSoundVolume)
      .field("maxBrakeSoundVolume", &TRK_Settings::maxBrakeSoundVolume)
      .field("UIButtonSensitivity", &TRK_Settings::UIButtonSensitivity)
      .field("UIButtonGravity", &TRK_Settings::UIButtonGravity)
      .field("gyroSensitivity", &TRK_Settings::gyroSensitivity)
      .field("verticalInput", &TRK_Settings::verticalInput)
      .field("horizontalInput", &TRK_Settings::horizontalInput)
      .field("handbrakeKB", &TRK_Settings::handbrakeKB)
      .field("startEngineKB", &TRK_Settings::startEngineKB)
      .field("lowBeamHeadlightsKB", &TRK_Settings::lowBeamHeadlightsKB)
      .field("highBeamHeadlightsKB", &TRK_Settings::highBeamHeadlightsKB)
      .field("rightIndicatorKB", &TRK_Settings::rightIndicatorKB)
      .field("leftIndicatorKB", &TRK_Settings::leftIndicatorKB)
      .field("hazardIndicatorKB", &TRK_Settings::hazardIndicatorKB)
      .field("shiftGearUp", &TRK_Settings::shiftGearUp)
      .field("shiftGearDown", &TRK_Settings::shiftGearDown)
      .field("NGear", &TRK_Settings::NGear)
      .field("boostKB", &TRK_Settings::boostKB);
}
