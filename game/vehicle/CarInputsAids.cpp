// Driver inputs from the keyboard, the steering-input smoothing, the cab steering-wheel model and
// the stability aids (anti-roll bars, steering helper, traction helper, stability check, drift
// values) with the handling presets.
#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/ground/TRK_WheelCollider.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;

// ---- keyboard ----------------------------------------------------------------------------------

void TRK_CarControllerV3::Inputs() {
  TRK_Settings& s = Settings();
  if (s.controllerType == ControllerType::Keyboard) {
    const TRK_Settings::KeyCodes& k = s.Keys();
    // Pedals share the vertical axis; gas is the raw axis (the wheels clamp it).
    float v = Input::GetAxis(s.verticalInput);
    gasInput = v;
    brakeInput = v <= 0.f ? Mathf::Clamp01(-v) : 0.f;
    handbrakeInput = Input::GetKey(k.handbrake) ? 1.f : 0.f;
    steerInput = Input::GetAxis(s.horizontalInput);
    boostInput = Input::GetKey(k.boost) ? 2.5f : 1.f;
    // Keys.
    if (Input::GetKeyDown(k.lowBeam)) lowBeamHeadLightsOn = !lowBeamHeadLightsOn;
    highBeamHeadLightsOn = Input::GetKey(k.highBeam);
    if (Input::GetKeyDown(k.startEngine)) KillOrStartEngine();
    if (Input::GetKeyDown(k.rightIndicator))
      indicatorsOn = indicatorsOn != IndicatorsOn::Right ? IndicatorsOn::Right : IndicatorsOn::Off;
    if (Input::GetKeyDown(k.leftIndicator))
      indicatorsOn = indicatorsOn != IndicatorsOn::Left ? IndicatorsOn::Left : IndicatorsOn::Off;
    if (Input::GetKeyDown(k.hazard))
      indicatorsOn = indicatorsOn != IndicatorsOn::All ? IndicatorsOn::All : IndicatorsOn::Off;
    if (Input::GetKeyDown(k.neutral)) NGear = true;
    if (Input::GetKeyUp(k.neutral)) NGear = false;
    // Manual shifting (the all-wheel mode).
    if (!s.useAutomaticGear) {
      if (currentGear < totalGears - 1 && !changingGear && Input::GetKeyDown(k.gearUp))
        StartCoroutine("ChangingGear", Value(direction == -1 ? 0 : currentGear + 1));
      if (currentGear >= 0 && Input::GetKeyDown(k.gearDown)) StartCoroutine("ChangingGear", Value(currentGear - 1));
    }
  }
  if (permanentGas) gasInput = 1.f;
}

// Steering smoothing: a growing input is walked toward by at most 3 / speed per frame (at once
// when standing); a shrinking one is taken as it is.
void TRK_CarControllerV3::SteeringSmoothing() {
  if (steerAngleSensitivityAdjuster && std::fabs(steerInput) > std::fabs(_steerInput)) {
    float maxStep = speed > 0.f ? 3.f / speed : Mathf::Infinity;
    _steerInput = Mathf::MoveTowards(_steerInput, steerInput, maxStep);
  } else {
    _steerInput = steerInput;
  }
}

// The cab steering-wheel model turns with the front-left wheel's steering angle.
void TRK_CarControllerV3::OtherVisuals() {
  if (!SteeringWheel) return;
  if (orgSteeringWheelRot.x == 0 && orgSteeringWheelRot.y == 0 && orgSteeringWheelRot.z == 0 &&
      (orgSteeringWheelRot.w == 0 || orgSteeringWheelRot.w == 1))
    orgSteeringWheelRot = SteeringWheel->localRotation();
  float a = 0.f;
  if (FrontLeftWheelCollider && FrontLeftWheelCollider->wheelCollider())
    a = FrontLeftWheelCollider->wheelCollider()->steerAngle * steeringWheelAngleMultiplier;
  Vec3 axis = steeringWheelRotateAround == SteeringWheelRotateAround::XAxis   ? Vec3::right()
              : steeringWheelRotateAround == SteeringWheelRotateAround::YAxis ? Vec3::up()
                                                                               : Vec3::forward();
  SteeringWheel->SetLocalRotation(orgSteeringWheelRot * Quat::AngleAxis(a, axis));
}

// ---- aids --------------------------------------------------------------------------------------

namespace {
// Suspension travel 0 (compressed) .. 1 (extended) of a grounded wheel; 1 in the air.
bool Travel(const Ref<TRK_WheelCollider>& w, float& travel, WheelCollider*& wc) {
  travel = 1.f;
  wc = w ? w->wheelCollider() : nullptr;
  if (!wc) return false;
  WheelHit hit;
  if (!wc->GetGroundHit(hit)) return false;
  if (wc->suspensionDistance > 0.f)
    travel = (-wc->transform()->InverseTransformPoint(hit.point).y - wc->radius) / wc->suspensionDistance;
  return true;
}
}  // namespace

void TRK_CarControllerV3::AntiRollBars() {
  Rigidbody* body = rigid.get();
  if (!body) return;
  // Each corner wheel sits on two bars. Adding forces does not move anything before the step, so
  // a wheel's travel, up and position are measured once and shared by both of its bars.
  struct Corner {
    bool measured = false, grounded = false;
    float travel = 1.f;
    Vec3 up, at;
  };
  Corner corners[4];  // FL FR RL RR
  const Ref<TRK_WheelCollider>* slots[4] = {&FrontLeftWheelCollider, &FrontRightWheelCollider, &RearLeftWheelCollider,
                                            &RearRightWheelCollider};
  auto corner = [&](int i) -> const Corner& {
    Corner& k = corners[i];
    if (!k.measured) {
      k.measured = true;
      WheelCollider* wc = nullptr;
      k.grounded = Travel(*slots[i], k.travel, wc);
      if (k.grounded) {
        Transform* t = wc->transform();
        k.up = t->up();
        k.at = t->position();
      }
    }
    return k;
  };
  auto bar = [&](int a, int b, float stiffness) {
    if (stiffness == 0.f) return;
    const Corner& ka = corner(a);
    const Corner& kb = corner(b);
    float F = (ka.travel - kb.travel) * stiffness;
    if (ka.grounded) body->AddForceAtPosition(ka.up * -F, ka.at);
    if (kb.grounded) body->AddForceAtPosition(kb.up * F, kb.at);
  };
  bar(0, 1, antiRollFrontHorizontal);
  bar(2, 3, antiRollRearHorizontal);
  bar(0, 2, antiRollVertical);
  bar(1, 3, antiRollVertical);
}

void TRK_CarControllerV3::DriftVariables() {
  WheelHit hit;
  float side = 0.f;
  if (RearRightWheelCollider && RearRightWheelCollider->wheelCollider() &&
      RearRightWheelCollider->wheelCollider()->GetGroundHit(hit))
    side = hit.sidewaysSlip;
  driftAngle = speed > 1.f && driftingNow ? side * 0.75f : 0.f;
  driftingNow = std::fabs(side) > 0.25f;
}

void TRK_CarControllerV3::SteerHelper() {
  if (!rigid) return;
  // The two direction markers, made once.
  auto marker = [this](const char* n, Vec3 at) {
    GameObject* go = GameObject::Create(n, gameObject()->scene());
    go->transform()->SetParent(transform(), false);
    go->transform()->SetLocalPosition(at);
    go->transform()->SetLocalScale({0.1f, 0.1f, 3.f});
    return Ref<Transform>(go->transform());
  };
  if (!steeringDirection) steeringDirection = marker("Steering Direction", {1.f, 2.f, 0.f});
  if (!velocityDirection) velocityDirection = marker("Velocity Direction", {-1.f, 2.f, 0.f});
  // Nothing while any wheel is off the ground.
  for (const auto& w : allWheelColliders) {
    WheelHit hit;
    if (!w || !w->wheelCollider()) continue;
    w->wheelCollider()->GetGroundHit(hit);
    if (hit.normal == Vec3::zero()) return;
  }
  // Yaw rate measure, degrees.
  Vec3 localV = transform()->InverseTransformDirection(rigid->velocity());
  float yawRate = transform()->InverseTransformDirection(rigid->angularVelocity()).y;
  velocityAngle = yawRate * Mathf::Clamp(localV.z, -1.f, 1.f) * 57.29578f;
  // The velocity marker turns toward the direction of travel, at most 45 degrees.
  velocityDirection->SetLocalRotation(Quat::Lerp(velocityDirection->localRotation(),
                                                 Quat::Euler(0.f, Mathf::Clamp(velocityAngle / 3.f, -45.f, 45.f), 0.f),
                                                 Time::fixedDeltaTime * 20.f));
  float flSteer = FrontLeftWheelCollider && FrontLeftWheelCollider->wheelCollider()
                      ? FrontLeftWheelCollider->wheelCollider()->steerAngle
                      : 0.f;
  steeringDirection->SetLocalRotation(Quat::Euler(0.f, flSteer, 0.f));
  // The signed angle between the steering and the velocity markers.
  float s = steeringDirection->localRotation().y > velocityDirection->localRotation().y ? 1.f : -1.f;
  float A = s * Quat::Angle(steeringDirection->localRotation(), velocityDirection->localRotation());
  // A yaw push toward the direction of travel, stronger with speed (capped at 10 m/s).
  rigid->AddRelativeTorque(Vec3{0.f, A * Mathf::Clamp(localV.z, -10.f, 10.f) / 500.f * steerHelperAngularVelStrength, 0.f},
                           ForceMode::VelocityChange);
  // Let the travel direction follow the turn.
  float heading = transform()->eulerAngles().y;
  if (std::fabs(oldRotation - heading) < 10.f) {
    float turn = (heading - oldRotation) * steerHelperLinearVelStrength / 2.f;
    rigid->SetVelocity(Quat::AngleAxis(turn, Vec3::up()) * rigid->velocity());
  }
  // This frame's heading, for the next frame's turn.
  oldRotation = heading;
}

void TRK_CarControllerV3::TractionHelper() {
  if (!rigid) return;
  Vec3 up = transform()->up();
  Vec3 v = rigid->velocity();
  v -= up * Vec3::Dot(up, v);
  v.Normalize();
  angle = -std::asin(Mathf::Clamp(Vec3::Dot(Vec3::Cross(transform()->forward(), v), up), -1.f, 1.f));
  angularVelo = transform()->InverseTransformDirection(rigid->angularVelocity()).y;
  for (const Ref<TRK_WheelCollider>* w : {&FrontLeftWheelCollider, &FrontRightWheelCollider}) {
    if (!*w || !(*w)->wheelCollider()) continue;
    // Steered against the slide: give up some sideways grip to let the nose come round.
    if (angle * (*w)->wheelCollider()->steerAngle < 0.f)
      (*w)->tractionHelpedSidewaysStiffness = 1.f - Mathf::Clamp01(tractionHelperStrength * std::fabs(angularVelo));
    else
      (*w)->tractionHelpedSidewaysStiffness = 1.f;
  }
}

void TRK_CarControllerV3::ESPCheck(float, float) {
  auto side = [](const Ref<TRK_WheelCollider>& w) {
    WheelHit hit;
    if (w && w->wheelCollider() && w->wheelCollider()->GetGroundHit(hit)) return hit.sidewaysSlip;
    return 0.f;
  };
  frontSlip = side(FrontLeftWheelCollider) + side(FrontRightWheelCollider);
  rearSlip = side(RearLeftWheelCollider) + side(RearRightWheelCollider);
  overSteering = std::fabs(frontSlip) >= ESPThreshold;
  underSteering = std::fabs(rearSlip) >= ESPThreshold;
  ESPAct = overSteering || underSteering;
}

// ---- handling presets, applied once at set-up ---------------------------------------------------

void TRK_CarControllerV3::ApplyBehaviorPreset() {
  auto atLeast = [](float& v, float m) { v = std::max(v, m); };
  auto clampTo = [](float& v, float a, float b) { v = Mathf::Clamp(v, a, b); };
  switch (Settings().behaviorType) {
    case BehaviorType::Simulator:
      atLeast(antiRollFrontHorizontal, 1000.f);
      atLeast(antiRollRearHorizontal, 1000.f);
      break;
    case BehaviorType::Racing:
      steeringHelper = tractionHelper = true;
      atLeast(antiRollFrontHorizontal, 10000.f);
      atLeast(antiRollRearHorizontal, 10000.f);
      clampTo(steerHelperLinearVelStrength, 0.25f, 1.f);
      clampTo(steerHelperAngularVelStrength, 0.25f, 1.f);
      clampTo(tractionHelperStrength, 0.25f, 1.f);
      break;
    case BehaviorType::SemiArcade:
      clampTo(steerHelperLinearVelStrength, 0.5f, 1.f);
      steerHelperAngularVelStrength = 1.f;
      atLeast(antiRollFrontHorizontal, 10000.f);
      atLeast(antiRollRearHorizontal, 10000.f);
      tractionHelper = true;
      clampTo(tractionHelperStrength, 0.25f, 1.f);
      clampTo(gearShiftingDelay, 0.f, 0.1f);
      ABS = TCS = ESP = false;
      steeringHelper = true;
      break;
    case BehaviorType::Drift:
      clampTo(highspeedsteerAngle, 40.f, 50.f);
      atLeast(engineTorque, 2000.f);
      atLeast(antiRollFrontHorizontal, 2500.f);
      atLeast(antiRollRearHorizontal, 2500.f);
      clampTo(highspeedsteerAngleAtspeed, 100.f, std::max(100.f, maxspeed));
      tractionHelper = true;
      clampTo(tractionHelperStrength, 0.5f, 1.f);
      clampTo(gearShiftingDelay, 0.f, 0.15f);
      ABS = TCS = ESP = false;
      steeringHelper = false;
      break;
    case BehaviorType::Fun:
      clampTo(steerHelperLinearVelStrength, 0.5f, 1.f);
      atLeast(antiRollFrontHorizontal, 20000.f);
      atLeast(antiRollRearHorizontal, 20000.f);
      steerHelperAngularVelStrength = 1.f;
      clampTo(highspeedsteerAngle, 30.f, 50.f);
      tractionHelper = true;
      clampTo(highspeedsteerAngleAtspeed, 100.f, std::max(100.f, maxspeed));
      clampTo(gearShiftingDelay, 0.f, 0.1f);
      steeringHelper = true;
      ABS = TCS = ESP = false;
      break;
    case BehaviorType::Custom:
      break;
  }
}
