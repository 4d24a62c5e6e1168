#include "game/ground/TRK_WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/res/SceneFile.h"
#include "game/ground/WheelMud.h"
#include "game/ground/weather/WaterEffectEngine.h"
#include "game/common/FloatEuler.h"
#include "game/common/TRK_CreateAudioSource.h"
#include "game/ground/TRK_Skidmarks.h"

using namespace eng;

TRK_Settings& TRK_WheelCollider::TRKSettings() {
  if (!TRKSettingsInstance) TRKSettingsInstance = TRK_Settings::Instance();
  return *TRKSettingsInstance;
}

TRK_GroundMaterials& TRK_WheelCollider::TRKGroundMaterials() {
  if (!TRKGroundMaterialsInstance) TRKGroundMaterialsInstance = TRK_GroundMaterials::Instance();
  return *TRKGroundMaterialsInstance;
}

WheelCollider* TRK_WheelCollider::wheelCollider() {
  // Called many times a step: resolve the handle once.
  WheelCollider* wc = _wheelCollider.get();
  if (!wc) {
    _wheelCollider = GetComponent<WheelCollider>();
    wc = _wheelCollider.get();
  }
  return wc;
}

WheelFrictionCurve TRK_WheelCollider::SetFrictionCurves(WheelFrictionCurve curve, float extremumSlip,
                                                        float extremumValue, float asymptoteSlip,
                                                        float asymptoteValue) {
  curve.extremumSlip = extremumSlip;
  curve.extremumValue = extremumValue;
  curve.asymptoteSlip = asymptoteSlip;
  curve.asymptoteValue = asymptoteValue;
  return curve;
}

// ---- set-up ------------------------------------------------------------------------------------

void TRK_WheelCollider::Awake() {
  TRK_Settings& s = TRKSettings();
  TRK_GroundMaterials& g = TRKGroundMaterials();
  WheelCollider* wc = wheelCollider();
  // The truck this wheel belongs to and its body.
  carController = GetComponentInParent<WheelDrive>();
  if (carController) rigid = carController->GetComponent<Rigidbody>();
  WheelMud::SetUp(*this);
  if (!carController || !wc) {
    Debug::LogError(gameObject()->name, " wheel has no ", !wc ? "wheel collider" : "vehicle controller above it",
                    "; this wheel is disabled");
    SetEnabled(false);
    return;
  }
  // Skid marks.
  if (!s.dontUseSkidmarks) {
    skidmarks = FindObjectOfType<TRK_Skidmarks>();
    if (!skidmarks && !s.skidmarksManager.empty()) {
      if (GameObject* m = res::InstantiatePrefab(s.skidmarksManager)) {
        m->transform()->SetPosition(Vec3::zero());
        skidmarks = m->GetComponent<TRK_Skidmarks>();
      }
    }
  }
  // Spin inertia scales with the truck.
  if (rigid) wc->mass = rigid->mass / 15.f;
  // Tyre curves by handling preset, then the force point range.
  forwardFrictionCurve = wc->forwardFriction;
  sidewaysFrictionCurve = wc->sidewaysFriction;
  float fpMin = 0.f, fpMax = 0.f;
  bool clampFp = true;
  switch (s.behaviorType) {
    case BehaviorType::Simulator:
      forwardFrictionCurve = SetFrictionCurves(forwardFrictionCurve, 0.2f, 1.f, 0.8f, 0.75f);
      sidewaysFrictionCurve = SetFrictionCurves(sidewaysFrictionCurve, 0.25f, 1.f, 0.5f, 0.75f);
      fpMin = 0.1f, fpMax = 1.f;
      break;
    case BehaviorType::Racing:
      forwardFrictionCurve = SetFrictionCurves(forwardFrictionCurve, 0.2f, 1.f, 0.8f, 0.75f);
      sidewaysFrictionCurve = SetFrictionCurves(sidewaysFrictionCurve, 0.3f, 1.f, 0.25f, 0.75f);
      fpMin = 0.25f, fpMax = 1.f;
      break;
    case BehaviorType::SemiArcade:
      forwardFrictionCurve = SetFrictionCurves(forwardFrictionCurve, 0.2f, 2.f, 2.f, 2.f);
      sidewaysFrictionCurve = SetFrictionCurves(sidewaysFrictionCurve, 0.25f, 2.f, 2.f, 2.f);
      fpMin = 0.35f, fpMax = 1.f;
      break;
    case BehaviorType::Drift:
      forwardFrictionCurve = SetFrictionCurves(forwardFrictionCurve, 0.25f, 1.f, 0.8f, 0.5f);
      sidewaysFrictionCurve = SetFrictionCurves(sidewaysFrictionCurve, 0.4f, 1.f, 0.5f, 0.75f);
      fpMin = 0.1f, fpMax = 1.f;
      break;
    case BehaviorType::Fun:
      forwardFrictionCurve = SetFrictionCurves(forwardFrictionCurve, 0.2f, 2.f, 2.f, 2.f);
      sidewaysFrictionCurve = SetFrictionCurves(sidewaysFrictionCurve, 0.25f, 2.f, 2.f, 2.f);
      fpMin = 0.75f, fpMax = 2.f;
      break;
    case BehaviorType::Custom:
      clampFp = false;
      break;
  }
  if (clampFp) wc->forceAppPointDistance = Mathf::Clamp(wc->forceAppPointDistance, fpMin, fpMax);
  if (s.behaviorType == BehaviorType::Drift && carController->_wheelTypeChoise == WheelType::FWD) {
    Debug::LogError("Current behavior mode is ''Drift'', but your vehicle named ", carController->gameObject()->name,
                    " was FWD. You have to use RWD, AWD, or BIASED to rear wheels. Setting it to *RWD* now. ");
    carController->_wheelTypeChoise = WheelType::RWD;
  }
  // The friction stiffness the ground multipliers scale.
  orgForwardStiffness = forwardFrictionCurve.stiffness;
  orgSidewaysStiffness = sidewaysFrictionCurve.stiffness;
  WriteCurves();
  // Ground sound.
  GameObject* vehicle = carController->gameObject();
  if (s.useSharedAudioSources) {
    if (Transform* t = vehicle->transform()->Find("All Audio Sources/Skid Sound AudioSource"))
      audioSource = t->gameObject()->GetComponent<AudioSource>();
  }
  if (!audioSource) {
    audioSource = TRK_CreateAudioSource::NewAudioSource(vehicle, "Skid Sound AudioSource", 5, 50, 0, audioClip, true,
                                                       true, false);
    if (!s.useSharedAudioSources && audioSource) audioSource->transform()->SetPosition(transform()->position());
  }
  // One ground particle system per table row, switched off.
  if (!s.dontUseAnyParticleEffects) {
    for (const GroundMaterialFrictions& row : g.frictions) {
      ParticleSystem* ps = nullptr;
      if (!row.groundParticles.empty())
        if (GameObject* p = res::InstantiatePrefab(row.groundParticles, transform())) {
          p->transform()->SetLocalPosition(Vec3::zero());
          p->transform()->SetLocalRotation(Quat::Identity());
          ps = p->GetComponent<ParticleSystem>();
          if (ps) ps->emission.enabled = false;
        }
      allWheelParticles.emplace_back(ps);
    }
  }
  // Mud: start and mud radius, tyre materials.
  WheelMud::FinishSetUp(*this);
}

void TRK_WheelCollider::Start() {
  WheelMud::PrewarmLumps(*this);
  allWheelColliders.clear();
  if (!carController) return;
  for (const auto& w : carController->allWheelColliders)
    if (w && w.get() != this) allWheelColliders.push_back(w);
}

void TRK_WheelCollider::WriteCurves() {
  if (WheelCollider* wc = wheelCollider()) {
    wc->forwardFriction = forwardFrictionCurve;
    wc->sidewaysFriction = sidewaysFrictionCurve;
  }
}

// ---- which wheel am I --------------------------------------------------------------------------

// The controller's wheel slots are compared by handle: a slot names this (live) wheel exactly when
// it holds this wheel's handle, and a slot left pointing at a destroyed wheel holds an old
// generation, which never matches. No handle needs resolving.
bool TRK_WheelCollider::IsFront() const {
  const WheelDrive* c = carController.get();
  const Handle me = handle();
  return c && (c->FrontLeftWheelCollider.handle() == me || c->FrontRightWheelCollider.handle() == me);
}
bool TRK_WheelCollider::IsRear() const {
  const WheelDrive* c = carController.get();
  const Handle me = handle();
  return c && (c->RearLeftWheelCollider.handle() == me || c->RearRightWheelCollider.handle() == me);
}
bool TRK_WheelCollider::IsExtraRear() const {
  const WheelDrive* c = carController.get();
  if (!c) return false;
  const Handle me = handle();
  for (const auto& w : c->ExtraRearWheelsCollider)
    if (w.handle() == me) return true;
  return false;
}

// ---- frame: drive update -----------------------------------------------------------------------

void TRK_WheelCollider::Update() {
  WheelCollider* wc = wheelCollider();
  WheelDrive* c = carController.get();
  if (!wc || !c) return;
  // A steered rear wheel follows half the front-left wheel's angle.
  if (RotateMe && c->FrontLeftWheelCollider && c->FrontLeftWheelCollider->wheelCollider())
    wc->steerAngle = c->FrontLeftWheelCollider->wheelCollider()->steerAngle * 0.5f;
  // Nothing more while the truck's controller is off.
  if (!c->enabled()) return;
  // The wheel model follows the collider, except while the body sleeps.
  if (!c->sleepingRigid) {
    WheelAlign();
    if (!enabled()) return;  // no model: disabled itself
    WheelCamber();
  }
  DriveUpdate();
}

void TRK_WheelCollider::DriveUpdate() {
  WheelCollider* wc = wheelCollider();
  WheelDrive* c = carController.get();
  if (!wc || !c) return;
  const float T = c->engineTorque;
  const bool front = IsFront(), rear = IsRear(), extra = IsExtraRear();
  // Motor torque by drive type. In neutral a token torque keeps the wheel free without drive.
  if (c->NullPos) {
    wc->motorTorque = 0.01f;
  } else {
    bool driven = false;
    switch (c->_wheelTypeChoise) {
      case WheelType::FWD:
        if (front) ApplyMotorTorque(T), driven = true;
        break;
      case WheelType::RWD:
        if (rear) ApplyMotorTorque(T), driven = true;
        break;
      case WheelType::AWD:
        ApplyMotorTorque(T * 0.5f), driven = true;
        break;
      case WheelType::BIASED:
        if (front) ApplyMotorTorque(T * (100.f - c->biasedWheelTorque) / 100.f), driven = true;
        if (rear) ApplyMotorTorque(T * c->biasedWheelTorque / 100.f), driven = true;
        break;
    }
    // A wheel the current mode does not drive must not keep the torque of an earlier mode.
    if (!driven && !(extra && c->applyEngineTorqueToExtraRearWheelColliders)) wc->motorTorque = 0.f;
  }
  // Extra rear axles at full torque in the modes that drive them.
  if (extra && c->applyEngineTorqueToExtraRearWheelColliders) {
    if (c->NullPos) wc->motorTorque = 0.01f;
    else ApplyMotorTorque(T);
  }
  // Only the front wheels steer.
  if (front) ApplySteering();
  // Brakes. The handbrake works on the rear pair only and leaves the others as they were.
  const float B = c->brakeTorque;
  if (c->handbrakeInput > 0.1f) {
    if (rear) ApplyBrakeTorque(B * 1.5f * c->handbrakeInput);
  } else if (front) {
    ApplyBrakeTorque(B * Mathf::Clamp01(c->_brakeInput()));
  } else {
    ApplyBrakeTorque(B * Mathf::Clamp01(c->_brakeInput()) * 0.5f);
  }
  // Stability program: single-wheel braking against under- and oversteer.
  if (c->ESP) {
    if (c->underSteering) {
      if (c->RearLeftWheelCollider.get() == this) ApplyBrakeTorque(B * c->ESPStrength * std::max(-c->frontSlip, 0.f));
      if (c->RearRightWheelCollider.get() == this) ApplyBrakeTorque(B * c->ESPStrength * std::max(c->frontSlip, 0.f));
    }
    if (c->overSteering) {
      if (c->FrontLeftWheelCollider.get() == this) ApplyBrakeTorque(B * c->ESPStrength * std::max(-c->rearSlip, 0.f));
      if (c->FrontRightWheelCollider.get() == this) ApplyBrakeTorque(B * c->ESPStrength * std::max(c->rearSlip, 0.f));
    }
  }
}

bool TRK_WheelCollider::OverTorque() const {
  const WheelDrive* c = carController.get();
  return c && (c->speed > c->maxspeed || !c->engineRunning);
}

void TRK_WheelCollider::ApplyMotorTorque(float torque) {
  WheelCollider* wc = wheelCollider();
  WheelDrive* c = carController.get();
  if (!wc || !c) return;
  // Traction control trims the torque of a spinning wheel.
  if (c->TCS) {
    WheelHit hit;
    wc->GetGroundHit(hit);
    if (std::fabs(wc->rpm()) >= 100.f) {
      if (hit.forwardSlip > 0.25f) {
        c->TCSAct = true;
        torque -= Mathf::Clamp(hit.forwardSlip * torque * c->TCSStrength, 0.f, c->engineTorque);
      } else {
        c->TCSAct = false;
        torque += Mathf::Clamp(hit.forwardSlip * torque * c->TCSStrength, -c->engineTorque, 0.f);
      }
    } else {
      c->TCSAct = false;
    }
  }
  // Over the top speed or with the engine off the wheel gets no drive.
  if (OverTorque()) torque = 0.f;
  // The gear's curve is read at this wheel's speed measure, signed by the direction.
  float curve = 0.f;
  const auto& curves = c->engineTorqueCurve;
  if (!curves.empty()) {
    int g = std::clamp(c->currentGear, 0, int(curves.size()) - 1);
    curve = curves[size_t(g)].Evaluate(wheelRPMToSpeed * float(c->direction));
  }
  wc->motorTorque = torque * (1.f - c->clutchInput) * c->_boostInput() * c->_gasInput() * curve * float(c->direction);
  // The engine sound follows the torque given.
  c->ApplyEngineSound(wc->motorTorque);
}

void TRK_WheelCollider::ApplySteering() {
  WheelCollider* wc = wheelCollider();
  WheelDrive* c = carController.get();
  if (!wc || !c) return;
  const float A = c->steerAngle;
  float in = c->applyCounterSteering && c->currentGear != 0 ? c->_steerInput + c->driftAngle : c->_steerInput;
  wc->steerAngle = Mathf::Clamp(A * in, -std::fabs(A), std::fabs(A));
}

void TRK_WheelCollider::ApplyBrakeTorque(float brake) {
  WheelCollider* wc = wheelCollider();
  WheelDrive* c = carController.get();
  if (!wc || !c) return;
  // Anti-lock: release a wheel that slides.
  if (c->ABS && c->handbrakeInput <= 0.1f) {
    WheelHit hit;
    wc->GetGroundHit(hit);
    if (std::fabs(hit.forwardSlip) * Mathf::Clamp01(brake) >= c->ABSThreshold) {
      c->ABSAct = true;
      brake = 0.f;
    } else {
      c->ABSAct = false;
    }
  }
  // Parking brake: per frame, so the holding torque depends on the frame rate.
  if (c->ParkPos) brake = 50000.f * Time::deltaTime;
  wc->brakeTorque = brake;
}

void TRK_WheelCollider::WheelCamber() {
  Transform* t = transform();
  const float z = t->localPosition().x < 0.f ? -camber : camber;
  // Once written, the tilt stays until something else turns the collider object or the camber
  // changes; rewriting it each frame only round-trips the same angles through Euler form.
  if (camberWritten_ && z == camberZ_ && game::SameQuat(t->localRotation(), camberRotation_)) return;
  Vec3 e = t->localEulerAngles();
  e.z = z;
  t->SetLocalEulerAngles(e);
  camberRotation_ = t->localRotation();
  camberZ_ = z;
  camberWritten_ = true;
}

void TRK_WheelCollider::WheelAlign() {
  WheelCollider* wc = wheelCollider();
  if (!wc) return;
  if (!wheelModel) {
    Debug::LogError(gameObject()->name, " wheel of the ",
                    carController ? carController->gameObject()->name : std::string("?"),
                    " is missing wheel model. This wheel is disabled");
    SetEnabled(false);
    return;
  }
  Transform* t = transform();
  Transform* model = wheelModel.get();
  const float sy = t->localScale().y;
  const Quat R = t->rotation();
  const Vec3 C = t->TransformPoint(wc->center);
  const Vec3 up = R * Vec3::up();
  // The ground under the wheel as it is now. The physics step's ray was cast from the pose before
  // the step, a step behind the body; its contact plane, carried to this pose, places the model
  // without a ray of its own. Only after a move from code (or before the first step) is a ray cast.
  const float reach = (wc->suspensionDistance + wc->radius) * sy;
  Vec3 point;
  Collider* ground = nullptr;
  StepGround g = wc->GroundUnder(C, up, reach, point, ground);
  if (g == StepGround::Unknown) {
    RaycastHit hit;
    g = Physics::Raycast(C, -up, hit, reach, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore)
            ? StepGround::Hit
            : StepGround::Clear;
    point = hit.point;
    ground = hit.collider;
  }
  bool grounded = g == StepGround::Hit;
  // The truck's own colliders do not count as ground.
  if (grounded && ground)
    if (WheelDrive* c = carController.get(); c && ground->transform()->IsChildOf(c->transform())) grounded = false;
  model->SetPosition(grounded ? point + up * wc->radius * sy : C - up * wc->suspensionDistance * sy);
  // Roll; wrapped so the angle keeps its precision on long drives. The third angle is the z
  // component of the collider object's rotation quaternion read as degrees, as the package has
  // always done (tiny for an upright truck).
  wheelRotation = std::fmod(wheelRotation + wc->rpm() * 6.f * Time::deltaTime, 360.f);
  model->SetRotation(R * game::EulerF(wheelRotation, wc->steerAngle, R.z));
}

// ---- physics step ------------------------------------------------------------------------------

void TRK_WheelCollider::FixedUpdate() {
  WheelCollider* wc = wheelCollider();
  WheelDrive* c = carController.get();
  if (!wc || !c || !c->enabled()) return;
  wheelRPMToSpeed = wc->rpm() * wc->radius / 2.9f * c->transform()->lossyScale().y;
  SkidMarks();
  Frictions();
}

void TRK_WheelCollider::SkidMarks() {
  WheelCollider* wc = wheelCollider();
  WheelHit hit;
  wc->GetGroundHit(hit);
  wheelSlipAmountSideways = std::fabs(hit.sidewaysSlip);
  wheelSlipAmountForward = std::fabs(hit.forwardSlip);
  totalSlip = wheelSlipAmountSideways + wheelSlipAmountForward * 0.5f;
  if (!skidmarks) return;
  Vec3 v = rigid ? rigid->velocity() : Vec3{};
  if ((wheelSlipAmountSideways > startSlipValue || wheelSlipAmountForward > 2.f * startSlipValue) && v.magnitude() > 1.f)
    lastSkidmark = skidmarks->AddSkidMark(hit.point + v * 2.f * Time::fixedDeltaTime, hit.normal,
                                          wheelSlipAmountForward * 0.5f + wheelSlipAmountSideways * 0.5f, lastSkidmark);
  else
    lastSkidmark = -1;
}

void TRK_WheelCollider::MudStep() {
  // Sinking in soft ground, tyre blend, lumps, drag and the splash (game/ground/WheelMud.cpp);
  // reads forwardFrictionCurve.stiffness as the previous step left it.
  WheelMud::Step(*this);
}

void TRK_WheelCollider::ApplyGroundRow(int i, float fwdSlip, float sideSlip) {
  TRK_GroundMaterials& g = TRKGroundMaterials();
  GroundMaterialFrictions& row = g.frictions[size_t(i)];
  WheelCollider* wc = wheelCollider();
  forwardFrictionCurve.stiffness = row.forwardStiffness;
  sidewaysFrictionCurve.stiffness = row.sidewaysStiffness * tractionHelpedSidewaysStiffness;
  if (TRKSettings().behaviorType == BehaviorType::Drift) Drift();
  WriteCurves();
  wc->wheelDampingRate = row.damp;
  audioClip = row.groundSound;
  if (!TRKSettings().dontUseAnyParticleEffects && size_t(i) < allWheelParticles.size()) {
    emission = allWheelParticles[size_t(i)];
    if (emission) emission->emission.enabled = sideSlip > row.slip || fwdSlip > row.slip;
  }
}

void TRK_WheelCollider::Frictions() {
  MudStep();
  WheelCollider* wc = wheelCollider();
  TRK_GroundMaterials& g = TRKGroundMaterials();
  // A hit at the origin counts as no contact (the wheel in the air reads all zeros).
  WheelHit hit;
  wc->GetGroundHit(hit);
  const bool contact = hit.point != Vec3::zero();
  const float fs = std::fabs(hit.forwardSlip), ss = std::fabs(hit.sidewaysSlip);
  const std::shared_ptr<PhysicMaterial>* mat = contact && hit.collider ? &hit.collider->sharedMaterial : nullptr;
  // Material rows; later matches overwrite earlier ones.
  bool matched = false;
  for (size_t i = 0; i < g.frictions.size(); ++i) {
    const auto& gm = g.frictions[i].groundMaterial;
    if (mat && gm && *mat == gm) {
      ApplyGroundRow(int(i), fs, ss);
      matched = true;
    }
  }
  // Terrain layers.
  if (!matched && g.useTerrainSplatMapForGroundFrictions && mat && g.terrainPhysicMaterial &&
      *mat == g.terrainPhysicMaterial) {
    if (Terrain* terrain = Terrain::activeTerrain()) {
      const Vec3 at = transform()->position();
      for (size_t k = 0; k < g.terrainSplatMapIndex.size(); ++k) {
        int row = g.terrainSplatMapIndex[k];
        if (terrain->GetTextureWeight(at, k) > 0.5f && row >= 0 && size_t(row) < g.frictions.size()) {
          ApplyGroundRow(row, fs, ss);
          matched = true;
        }
      }
    }
  }
  // Default: the collider's own stiffness, row 0's damping, sound and particles.
  if (!matched) {
    forwardFrictionCurve.stiffness = orgForwardStiffness;
    sidewaysFrictionCurve.stiffness = orgSidewaysStiffness * tractionHelpedSidewaysStiffness;
    if (TRKSettings().behaviorType == BehaviorType::Drift) Drift();
    WriteCurves();
    if (!g.frictions.empty()) {
      GroundMaterialFrictions& row0 = g.frictions[0];
      wc->wheelDampingRate = row0.damp;
      audioClip = row0.groundSound;
      if (!TRKSettings().dontUseAnyParticleEffects && !allWheelParticles.empty()) {
        emission = allWheelParticles[0];
        if (emission) emission->emission.enabled = ss > row0.slip || fs > row0.slip;
      }
    }
  }
  // Quiet ground: every particle system off.
  if (!TRKSettings().dontUseAnyParticleEffects && ss <= startSlipValue && fs <= startSlipValue)
    for (auto& p : allWheelParticles)
      if (p) p->emission.enabled = false;
}

void TRK_WheelCollider::Drift() {
  if (!rigid) return;
  Vec3 local = transform()->InverseTransformDirection(rigid->velocity());
  float s = local.x * local.x / 100.f;
  const bool front = IsFront();
  float fF = front ? 0.1f : 0.75f;
  float fS = front ? 0.5f : 0.45f;
  forwardFrictionCurve.extremumValue = Mathf::Clamp(1.f - s, fF, maxForwardStiffness);
  forwardFrictionCurve.asymptoteValue = Mathf::Clamp(0.75f - s * 0.5f, fF, minForwardStiffness);
  sidewaysFrictionCurve.extremumValue = Mathf::Clamp(1.f - s, fS, maxSidewaysStiffness);
  sidewaysFrictionCurve.asymptoteValue = Mathf::Clamp(0.75f - s * 0.5f, fS, minSidewaysStiffness);
}

bool TRK_WheelCollider::isSkidding() const {
  for (const auto& w : allWheelColliders)
    if (w && w->totalSlip > totalSlip) return true;
  return false;
}

ENG_REGISTER(TRK_WheelCollider) {
  using W = TRK_WheelCollider;
  // References the wheel finds at start, then its run-time state (slip, roll, mud), read-only.
  r.field("carController", &W::carController)
      .field("rigid", &W::rigid)
      .field("_wheelCollider", &W::_wheelCollider)
      .field("allWheelColliders", &W::allWheelColliders)
      .field("audioSource", &W::audioSource)
      .field("allWheelParticles", &W::allWheelParticles)
      .field("emission", &W::emission)
      .field("myWheelRenderer", &W::myWheelRenderer)
      .field("MudEffectEngine", &W::MudEffectEngine)
      .field("CurrentCamur", &W::CurrentCamur)
      .state("wheelRotation", &W::wheelRotation)
      .state("lastSkidmark", &W::lastSkidmark)
      .state("wheelSlipAmountForward", &W::wheelSlipAmountForward)
      .state("wheelSlipAmountSideways", &W::wheelSlipAmountSideways)
      .state("totalSlip", &W::totalSlip)
      .state("orgForwardStiffness", &W::orgForwardStiffness)
      .state("orgSidewaysStiffness", &W::orgSidewaysStiffness)
      .state("startRadius", &W::startRadius)
      .state("MudRadius", &W::MudRadius)
      .state("yukselt", &W::yukselt)
      .state("inmud", &W::inmud)
      .field("RotateMe", &TRK_WheelCollider::RotateMe)
      .field("wheelModel", &TRK_WheelCollider::wheelModel)
      .field("camber", &TRK_WheelCollider::camber)
      .field("wheelRPMToSpeed", &TRK_WheelCollider::wheelRPMToSpeed)
      .field("startSlipValue", &TRK_WheelCollider::startSlipValue)
      .field("tractionHelpedSidewaysStiffness", &TRK_WheelCollider::tractionHelpedSidewaysStiffness)
      .field("minForwardStiffness", &TRK_WheelCollider::minForwardStiffness)
      .field("maxForwardStiffness", &TRK_WheelCollider::maxForwardStiffness)
      .field("minSidewaysStiffness", &TRK_WheelCollider::minSidewaysStiffness)
      .field("maxSidewaysStiffness", &TRK_WheelCollider::maxSidewaysStiffness)
      .field("Camur", &TRK_WheelCollider::Camur)
      .op("ApplyMotorTorque", &TRK_WheelCollider::ApplyMotorTorque)
      .op("ApplyBrakeTorque", &TRK_WheelCollider::ApplyBrakeTorque)
      .op("ApplySteering", &TRK_WheelCollider::ApplySteering);
}
