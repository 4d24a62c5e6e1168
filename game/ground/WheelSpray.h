#pragma once
// What a wheel throws besides mud (the ground table's mud spray is the wheel's own, see
// TRK_WheelCollider): dust behind it on dry dirt, growing with its speed, and water where it
// wades, a burst as it drops in and spray while it rolls on. Sits on each wheel object beside the
// wheel collider; makes its two emitters from prefabs as children of the wheel.
//
// Dry dirt: the wheel stands on the "Ground" or "Dirt" material, or on the terrain where a dirt
// layer has most of the weight, and no rain or snow is falling (wet dirt does not dust). Water:
// the wheel is inside a trigger volume tagged "Water" and its bottom is under the volume
// object's height (the water's surface).
#include <string>

#include "engine/core/GameObject.h"

namespace eng {
class Collider;
class ParticleSystem;
class WheelCollider;
}  // namespace eng

class WheelSpray : public eng::Component {
 public:
  std::string dustPrefab = "prefabs/WheelDust";
  std::string splashPrefab = "prefabs/WheelSplash";
  float dustRate = 14.f;     // puffs per second at dustFullSpeed and over
  float dustFullSpeed = 12.f;  // metres per second
  float sprayRate = 30.f;    // drops per second wading at sprayFullSpeed and over
  float sprayFullSpeed = 5.f;
  int entryBurst = 24;       // drops thrown as the wheel drops into water at sprayFullSpeed

  eng::Ref<eng::ParticleSystem> dust;
  eng::Ref<eng::ParticleSystem> splash;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(eng::Collider* other) override;
  void OnTriggerExit(eng::Collider* other) override;

  // Below this speed (m/s) a wheel throws nothing.
  static constexpr float kStill = 1.5f;
  // The emission rate of a spray for a speed: none when still, full at `full` m/s and over.
  static float RateFor(float speed, float full, float rate);
  bool wading() const { return waterVolumes_ > 0 && underWater_; }

 private:
  bool OnDryDirt() const;
  eng::Ref<eng::WheelCollider> wheel_;
  eng::Vec3 lastPos_;
  bool havePos_ = false;
  int waterVolumes_ = 0;
  float waterLevel_ = 0.f;
  bool underWater_ = false;
};
