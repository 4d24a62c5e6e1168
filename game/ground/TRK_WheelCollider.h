#pragma once
// One truck wheel, on the same object as the physics WheelCollider. Every frame it reads the
// truck's WheelDrive (the vehicle controller above it) and sets its own motor torque, brake torque
// and steering, and places the visible model; every physics step it measures its slip, lays skid
// marks and picks the tyre friction of the ground under it (the ground-material table, the
// terrain, or its own default).
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjectPool.h"
#include "engine/core/Routine.h"
#include "engine/physics/WheelCollider.h"
#include "game/ground/TRK_GroundMaterials.h"
#include "game/ground/WheelDrive.h"
#include "game/common/TRK_Settings.h"

namespace eng {
class Rigidbody;
class AudioSource;
class AudioClip;
class ParticleSystem;
class MeshRenderer;
class Material;
}  // namespace eng
class TRK_Skidmarks;
class WaterEffectEngine;

class TRK_WheelCollider : public eng::Component {
 public:
  bool RotateMe = false;  // steers by itself at half the front-left wheel's angle
  std::shared_ptr<TRK_Settings> TRKSettingsInstance;
  std::shared_ptr<TRK_GroundMaterials> TRKGroundMaterialsInstance;
  eng::Ref<eng::WheelCollider> _wheelCollider;
  eng::Ref<WheelDrive> carController;  // the truck this wheel belongs to
  eng::Ref<eng::Rigidbody> rigid;
  std::vector<eng::Ref<TRK_WheelCollider>> allWheelColliders;  // the truck's other wheels
  eng::Ref<eng::Transform> wheelModel;
  float wheelRotation = 0.f;  // accumulated roll of the model, degrees
  float camber = 0.f;         // degrees
  float wheelRPMToSpeed = 0.f;  // surface speed measure: rpm * radius / 2.9 (about km/h)
  eng::Ref<TRK_Skidmarks> skidmarks;
  float startSlipValue = 0.25f;
  int lastSkidmark = -1;
  float wheelSlipAmountForward = 0.f, wheelSlipAmountSideways = 0.f;
  float totalSlip = 0.f;
  float orgForwardStiffness = 1.f, orgSidewaysStiffness = 1.f;
  eng::WheelFrictionCurve forwardFrictionCurve, sidewaysFrictionCurve;
  eng::Ref<eng::AudioSource> audioSource;
  std::shared_ptr<eng::AudioClip> audioClip;
  // One ground particle system per table row, in table order (null where a row has none).
  std::vector<eng::Ref<eng::ParticleSystem>> allWheelParticles;
  // The particle system whose emission is in use.
  eng::Ref<eng::ParticleSystem> emission;
  float tractionHelpedSidewaysStiffness = 1.f;
  float minForwardStiffness = 0.75f, maxForwardStiffness = 1.f;
  float minSidewaysStiffness = 0.75f, maxSidewaysStiffness = 1.f;

  // Mud state (the mud behaviour is its own piece of work; the fields live here).
  float startRadius = 0.f;
  float MudRadius = 0.f;
  std::vector<std::shared_ptr<eng::Material>> myWheelMats;
  eng::Ref<eng::MeshRenderer> myWheelRenderer;
  eng::Ref<WaterEffectEngine> MudEffectEngine;
  std::vector<eng::Ref<eng::GameObject>> Camur;
  eng::Ref<eng::GameObject> CurrentCamur;
  float yukselt = 0.f;
  // The lumps this wheel throws: parked when they go and thrown again (mud crawls throw a few a
  // second).
  eng::ObjectPool lumpPool;
  bool inmud = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  void ApplyMotorTorque(float torque);
  void ApplyBrakeTorque(float brake);
  void ApplySteering();
  void WheelAlign();
  void WheelCamber();
  void SkidMarks();
  void Frictions();
  void Drift();
  static eng::WheelFrictionCurve SetFrictionCurves(eng::WheelFrictionCurve curve, float extremumSlip,
                                                   float extremumValue, float asymptoteSlip, float asymptoteValue);
  bool isSkidding() const;
  bool OverTorque() const;
  // Mud (game/ground/WheelMud.cpp): the tyre-material search and the mud lumps.
  eng::Routine waitAndSearch();
  void Camurla();

  TRK_Settings& TRKSettings();
  TRK_GroundMaterials& TRKGroundMaterials();
  TRK_GroundMaterials& physicsMaterials() { return TRKGroundMaterials(); }
  std::vector<GroundMaterialFrictions>& physicsFrictions() { return TRKGroundMaterials().frictions; }
  eng::WheelCollider* wheelCollider();

  // The drive update's steps (the frame's motor/brake work), for tests of the torque split.
  void DriveUpdate();

 private:
  void MudStep();
  // Applies ground row `i` (friction, damping, sound, particles).
  void ApplyGroundRow(int i, float fwdSlip, float sideSlip);
  void WriteCurves();
  bool IsFront() const;
  bool IsRear() const;
  bool IsExtraRear() const;
  // The collider object's local rotation as WheelCamber last wrote it, and the tilt it wrote.
  eng::Quat camberRotation_;
  float camberZ_ = 0.f;
  bool camberWritten_ = false;
};
