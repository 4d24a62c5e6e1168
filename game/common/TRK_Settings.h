#pragma once
// The vehicle package's one shared settings record: a designer asset in
// data/TRKAssets/TRK_Settings.json, loaded on first use and cached (Instance()).
// Keyboard bindings are SDL key names ("Space", "Left Shift"); they are resolved to key codes
// once, on first use.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"

#include "engine/audio/AudioClip.h"

enum class BehaviorType { Simulator = 0, Racing = 1, SemiArcade = 2, Drift = 3, Fun = 4, Custom = 5 };
enum class ControllerType { Keyboard = 0, Mobile = 1, Custom = 2 };

class TRK_Settings {
 public:
  static constexpr const char* kResourcePath = "TRKAssets/TRK_Settings";
  // The cached record. A missing or broken asset file is logged once and the defaults below are
  // used, so a bad data folder never takes the truck down.
  static std::shared_ptr<TRK_Settings> Instance();
  // Forgets the cached record (tests that swap the data folder).
  static void ResetInstance();

  // Physics step.
  bool overrideFixedTimeStep = true;
  float fixedTimeStep = 0.02f;  // s
  float maxAngularVelocity = 6.f;  // rad/s, cap for the truck body

  BehaviorType behaviorType = BehaviorType::Simulator;
  ControllerType controllerType = ControllerType::Keyboard;
  bool useAutomaticGear = true;
  bool runEngineAtAwake = true;  // the engine starts by itself when the truck is created
  bool autoReset = true;         // arms the roll-over failure
  bool useTelemetry = false;

  bool useAccelerometerForSteering = false;
  bool useSteeringWheelForSteering = false;
  bool dontUseAnyParticleEffects = false;
  bool dontUseSkidmarks = false;
  bool useSharedAudioSources = true;
  std::string skidmarksManager = "prefabs/TRK_Skidmarks";  // prefab made when a scene has none

  // Sounds (files name clips by their names, "sounds/crash1").
  std::vector<std::shared_ptr<eng::AudioClip>> gearShiftingClips;
  std::vector<std::shared_ptr<eng::AudioClip>> crashClips;
  std::shared_ptr<eng::AudioClip> reversingClip, windClip, brakeClip;
  float maxGearShiftingSoundVolume = 0.25f;
  float maxCrashSoundVolume = 1.f;
  float maxWindSoundVolume = 0.1f;
  float maxBrakeSoundVolume = 0.1f;

  // On-screen controls.
  float UIButtonSensitivity = 3.f;  // ramp up per second
  float UIButtonGravity = 5.f;      // ramp down per second
  float gyroSensitivity = 2.f;

  // Keyboard.
  std::string verticalInput = "Vertical";
  std::string horizontalInput = "Horizontal";
  std::string handbrakeKB = "Space";
  std::string startEngineKB = "I";
  std::string lowBeamHeadlightsKB = "L";
  std::string highBeamHeadlightsKB = "K";
  std::string rightIndicatorKB = "E";
  std::string leftIndicatorKB = "Q";
  std::string hazardIndicatorKB = "Z";
  std::string shiftGearUp = "Left Shift";
  std::string shiftGearDown = "Left Ctrl";
  std::string NGear = "N";
  std::string boostKB = "F";

  // Resolved key codes, filled by Keys().
  struct KeyCodes {
    eng::KeyCode handbrake, startEngine, lowBeam, highBeam, rightIndicator, leftIndicator, hazard,
        gearUp, gearDown, neutral, boost;
  };
  const KeyCodes& Keys();

 private:
  bool keysResolved_ = false;
  KeyCodes keys_{};
};
