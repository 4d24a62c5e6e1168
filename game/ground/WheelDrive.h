#pragma once
// What a truck hands its wheels. A TRK_WheelCollider finds the WheelDrive above it and reads these
// fields every frame and physics step to set its motor torque, brakes and steering; it writes back
// only the aids' "acting now" flags and hands the torque it gave to ApplyEngineSound. The truck's
// controller (TRK_CarControllerV3 in game/vehicle) is the one WheelDrive in the game: it keeps this
// state up to date and the wheel knows nothing more of it, so game/ground needs nothing from
// game/vehicle. Units: speeds km/h, torques N·m, angles degrees.
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/GameObject.h"

class TRK_WheelCollider;

enum class WheelType { FWD = 0, RWD = 1, AWD = 2, BIASED = 3 };

class WheelDrive : public eng::Component {
 public:
  // ---- the wheels, by place ------------------------------------------------------------------
  eng::Ref<TRK_WheelCollider> FrontLeftWheelCollider, FrontRightWheelCollider, RearLeftWheelCollider,
      RearRightWheelCollider;
  std::vector<eng::Ref<TRK_WheelCollider>> allWheelColliders;
  std::vector<eng::Ref<TRK_WheelCollider>> ExtraRearWheelsCollider;
  bool applyEngineTorqueToExtraRearWheelColliders = true;
  WheelType _wheelTypeChoise = WheelType::RWD;
  float biasedWheelTorque = 100.f;  // percent of the torque to the rear in BIASED

  // ---- engine, gearbox and pedals ------------------------------------------------------------
  bool engineRunning = false;
  std::vector<eng::AnimationCurve> engineTorqueCurve;  // torque factor over wheel speed, per gear
  float engineTorque = 2000.f;
  float brakeTorque = 2000.f;
  float steerAngle = 40.f;
  float speed = 0.f;
  float maxspeed = 220.f;
  int currentGear = 0;
  int direction = 1;  // 1 forward, -1 reverse
  float clutchInput = 0.f;  // 1 = fully open
  float handbrakeInput = 0.f;
  float _steerInput = 0.f;  // the smoothed steering input
  bool ParkPos = false, NullPos = false;  // the lever at P or N
  // The body at rest: the wheel models are not moved.
  bool sleepingRigid = false;

  // ---- stability aids ------------------------------------------------------------------------
  bool ABS = true, TCS = true, ESP = true;
  float ABSThreshold = 0.35f, TCSStrength = 1.f, ESPStrength = 0.25f;
  bool ABSAct = false, TCSAct = false;  // set by the wheels while the aid is acting
  bool overSteering = false, underSteering = false;
  float driftAngle = 0.f;
  bool applyCounterSteering = true;
  float frontSlip = 0.f, rearSlip = 0.f;

  // ---- effective pedals and the engine's answer ----------------------------------------------
  // The gas, brake and boost the wheels apply (0 gas with the engine off or while shifting).
  virtual float _gasInput() const = 0;
  virtual float _brakeInput() const = 0;
  virtual float _boostInput() const = 0;
  // Told the motor torque a driven wheel was given this frame.
  virtual void ApplyEngineSound(float input) = 0;
};
