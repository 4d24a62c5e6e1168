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
//
// Wading, the wheel also pushes a bow wave (eng::WaterWakes: the water piles up ahead of the tyre
// and foams along its sides and behind it), which grows with the wheel's speed through the water
// and dies away in about a second once it stands; out of the water there is none.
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
  float bowFullSpeed = 7.f;  // metres per second through the water for the full bow wave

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
  // The bow wave a wheel moving at `speed` m/s pushes once it has built up: 0 under kWakeStill,
  // 1 at `full` and over.
  static constexpr float kWakeStill = 0.3f;
  static float BowStrength(float speed, float full);
  // The strength of the bow wave this wheel pushed in the last frame (0: none).
  float bowWave() const { return bowShown_; }

 private:
  bool OnDryDirt() const;
  eng::Ref<eng::WheelCollider> wheel_;
  eng::Vec3 lastPos_;
  bool havePos_ = false;
  int waterVolumes_ = 0;
  float waterLevel_ = 0.f;
  bool underWater_ = false;
  float bowShown_ = 0.f;  // eased towards BowStrength, so the wave builds up and dies away
};
