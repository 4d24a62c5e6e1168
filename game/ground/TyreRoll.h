#pragma once
// The tyres' rolling sound on firm ground. One looping source on the truck plays the sound of the
// ground under most of its grounded wheels that are not in mud (the wheel's ground row sound,
// `audioClip`), louder and a little higher the faster the truck rolls; with every wheel in the air
// or in mud it fades out and stops. Mud has its own squelch, played by each wheel's ground source
// in the mud step.
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"

class TRK_WheelCollider;

class TyreRoll : public eng::Component {
 public:
  float fullSpeed = 50.f;  // km/h at which the sound reaches maxVolume
  float maxVolume = 0.6f;
  float minPitch = 0.8f;   // at a standstill
  float maxPitch = 1.3f;   // at twice fullSpeed and above
  eng::Ref<eng::AudioSource> source;  // made at start: "Tyre Roll AudioSource"

  void Start() override;
  void Update() override;

 private:
  // The clip under most firm grounded wheels; null when none.
  std::shared_ptr<eng::AudioClip> GroundUnderWheels() const;
  std::vector<eng::Ref<TRK_WheelCollider>> wheels_;
};
