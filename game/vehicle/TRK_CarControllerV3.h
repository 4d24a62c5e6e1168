#pragma once
// The truck's vehicle controller, on the root object tagged "Player" next to its rigid body.
// It holds the whole driving state (inputs, engine, gearbox, clutch, heat, aids). The part its
// wheels (TRK_WheelCollider) read every frame and step is declared in its base, WheelDrive
// (game/ground/WheelDrive.h), so the wheels need nothing from this folder. Units: speeds km/h, engine speed rpm, heat in heat units (0..500), angles degrees.
//
// The class's work is split over several files: this header, TRK_CarControllerV3.cpp (set-up,
// loops, engine, torque curves, start/stop, roll-over, collisions, sounds), CarGearbox.cpp (gear
// knob, gear change, automatic box, clutch), CarHeat.cpp, CarSwitches.cpp (drive mode, steering
// method, quality) and CarInputsAids.cpp (inputs, steering smoothing, stability aids, presets).
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Signal.h"
#include "engine/math/Quat.h"
#include "game/common/TRK_Settings.h"
#include "game/ground/WheelDrive.h"

namespace eng {
class Rigidbody;
class AudioSource;
class AudioClip;
class Text;
class MeshFilter;
}  // namespace eng
class TRK_WheelCollider;
class TRK_Camera;

enum class SteeringWheelRotateAround { XAxis = 0, YAxis = 1, ZAxis = 2 };

class TRK_CarControllerV3 : public WheelDrive {
 public:
  // ---- wiring and geometry -------------------------------------------------------------------
  std::shared_ptr<TRK_Settings> TRKSettingsInstance;
  eng::Ref<eng::Rigidbody> rigid;
  bool AIController = false;
  eng::Ref<eng::Transform> FrontLeftWheelTransform, FrontRightWheelTransform, RearLeftWheelTransform,
      RearRightWheelTransform;
  std::vector<eng::Ref<eng::Transform>> ExtraRearWheelsTransform;
  eng::Ref<eng::Transform> SteeringWheel;
  eng::Quat orgSteeringWheelRot{0, 0, 0, 0};  // "zero": captured on first use
  SteeringWheelRotateAround steeringWheelRotateAround = SteeringWheelRotateAround::XAxis;
  float steeringWheelAngleMultiplier = 3.f;
  eng::Ref<eng::Transform> COM;
  eng::Ref<eng::GameObject> chassis;
  float chassisVerticalLean = 4.f, chassisHorizontalLean = 4.f;
  // The driver figure's inverse-kinematics component (found by type name on the "Driver" object).
  eng::Ref<eng::Component> Driver;

  // ---- engine and gearbox --------------------------------------------------------------------
  bool canControl = true;
  bool semiAutomaticGear = false;
  std::vector<float> targetSpeedForGear;  // up-shift speeds, km/h
  std::vector<float> maxSpeedForGear;     // top speed of each gear, km/h
  float maxEngineRPM = 7000.f, minEngineRPM = 1000.f;
  float engineInertia = 1.f;
  bool useRevLimiter = true;
  bool useExhaustFlame = true;
  bool useClutchMarginAtFirstGear = true;
  bool steerAngleSensitivityAdjuster = false;
  float highspeedsteerAngle = 15.f;
  float highspeedsteerAngleAtspeed = 100.f;
  float antiRollFrontHorizontal = 5000.f, antiRollRearHorizontal = 5000.f, antiRollVertical = 0.f;
  float orgMaxSpeed = 0.f;
  float resetTime = 0.f;
  float orgSteerAngle = 0.f;
  float fuelInput = 0.f;
  int totalGears = 6;
  float gearShiftingDelay = 0.35f;
  float gearShiftingThreshold = 0.85f;
  float clutchInertia = 0.25f;
  float orgGearShiftingThreshold = 0.f;
  bool changingGear = false;
  bool NGear = false;
  float launched = 0.f;
  bool autoGenerateGearCurves = true, autoGenerateTargetSpeedsForChangingGear = true;

  // ---- inputs and engine state ---------------------------------------------------------------
  float gasInput = 0.f, brakeInput = 0.f;
  float steerInput = 0.f;  // positive right; may exceed ±1 with combined sources
  float boostInput = 1.f;
  bool cutGas = false;
  float idleInput = 0.f;
  bool permanentGas = false;
  // Set by the driving screen's gear lever: the shift keys move the lever, not the gears.
  bool shiftKeysMoveLever = false;
  float engineRPM = 0.f;
  float rawEngineRPM = 0.f;

  // ---- game state: heat, lever, drive ---------------------------------------------------------
  float EngineHeat = 0.f;
  eng::Ref<eng::GameObject> brn;
  bool onceWork = false;
  eng::Ref<eng::Text> dangerText;
  eng::Ref<eng::GameObject> DikkatHandle;
  float coolercount = 0.f;
  float Heater = 0.f;
  bool reversele = false;

  // ---- stability aids ------------------------------------------------------------------------
  bool steeringHelper = true, tractionHelper = true;
  float TCSThreshold = 0.25f, ESPThreshold = 0.25f;
  float steerHelperLinearVelStrength = 0.1f, steerHelperAngularVelStrength = 0.1f,
        tractionHelperStrength = 0.1f;
  bool ESPAct = false;
  bool driftingNow = false;
  eng::Ref<eng::Transform> velocityDirection, steeringDirection;
  float velocityAngle = 0.f;
  float angle = 0.f, angularVelo = 0.f;
  float oldRotation = 0.f;

  // ---- sounds --------------------------------------------------------------------------------
  eng::Ref<eng::AudioSource> engineStartSound, engineSoundOn, engineSoundOff, engineSoundIdle;
  std::shared_ptr<eng::AudioClip> engineStartClip, engineClipOn, engineClipOff, engineClipIdle;
  eng::Ref<eng::AudioSource> gearShiftingSound, crashSound, reversingSound, windSound, brakeSound,
      NOSSound, turboSound, blowSound;
  float minEngineSoundPitch = 0.75f, maxEngineSoundPitch = 1.75f;
  float minEngineSoundVolume = 0.05f, maxEngineSoundVolume = 0.85f;

  // ---- stock extras (no effect on the truck while off) ----------------------------------------
  bool lowBeamHeadLightsOn = false, highBeamHeadLightsOn = false;
  enum class IndicatorsOn { Off = 0, Right = 1, Left = 2, All = 3 };
  IndicatorsOn indicatorsOn = IndicatorsOn::Off;
  float indicatorTimer = 0.f;
  bool useDamage = true;
  struct OriginalMeshVerts {
    std::vector<eng::Vec3> meshVerts;
  };
  std::vector<OriginalMeshVerts> originalMeshData;
  std::vector<eng::Ref<eng::MeshFilter>> deformableMeshFilters;
  float randomizeVertices = 1.f;
  float damageRadius = 0.5f;
  float minimumVertDistanceForDamagedMesh = 0.002f;
  bool repaired = true;
  float maximumDamage = 0.5f;
  float minimumCollisionForce = 2.5f;
  float damageMultiplier = 1.f;
  int maximumContactSparkle = 5;
  std::vector<eng::Ref<eng::GameObject>> contactSparkeList;
  bool repairNow = false;
  float NoS = 100.f, NoSConsumption = 25.f, NoSRegenerateTime = 10.f;
  bool useNOS = false, useTurbo = false;
  float turboBoost = 0.f;
  eng::Ref<TRK_Camera> carCamera;

  // Fired with the controller when it starts or becomes active (player / AI vehicles).
  static eng::Signal<TRK_CarControllerV3*> OnTRKPlayerSpawned;
  static eng::Signal<TRK_CarControllerV3*> OnTRKAISpawned;

  // ---- effective inputs ----------------------------------------------------------------------
  float _gasInput() const override;
  void _gasInput(float v) { gasInput = v; }
  float _brakeInput() const override;
  void _brakeInput(float v) { brakeInput = v; }
  float _boostInput() const override;
  void _boostInput(float v) { boostInput = v; }

  // ---- callbacks -----------------------------------------------------------------------------
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const eng::Collision& collision) override;

  // ---- operations ----------------------------------------------------------------------------
  void KillEngine();
  void StartEngine();
  void KillOrStartEngine();
  eng::Routine StartEngineDelayed();
  void GearKnob(int pos);
  eng::Routine ChangingGear(int gear);
  void ChangeWheel(int IO);
  void SteerMethod(int x);
  void Qualiter(int x);
  void ApplyEngineSound(float input) override;

  // Steps (public so tests and tools can run one in isolation).
  void TorqueCurve();
  void Engine();
  void GearBox();
  void Clutch();
  void RevLimiter();
  void HeatStep(float step);
  void HeatWarning();
  void ResetCar();
  void Sounds();
  void Inputs();
  void SteeringSmoothing();
  void OtherVisuals();
  void AntiRollBars();
  void DriftVariables();
  void SteerHelper();
  void TractionHelper();
  void ESPCheck(float velocity, float steering);
  void ApplyBehaviorPreset();
  void LaunchMeasure(float dt);
  // The truck's roll angle about its forward axis, 0..360.
  float RollAngle() const;

  TRK_Settings& Settings();

 private:
  void SoundSetup();
  void Turbo();
  void NOS();
  void Indicators();
  // Calls LevelFailed() on the stage controller of "Canvas".
  void FailLevel();
  bool soundsMade_ = false;
};
