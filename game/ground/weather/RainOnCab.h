#pragma once
// Rain drumming on the cab: a looping sound that fades in while the screen's weather on the same
// object ("Canvas", WaterEffectEngine) says it rains and fades out when the rain stops. Heard
// flat (2D), as from inside the cab; the sound switch and the loudness slider act on it through
// the listener like on every other sound.
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"

class RainOnCab : public eng::Component {
 public:
  std::shared_ptr<eng::AudioClip> rainSound;  // a seamless loop
  float maxVolume = 0.7f;
  float fadeTime = 1.5f;                      // seconds from silence to full and back
  eng::Ref<eng::AudioSource> source;          // made at start: "Rain On Cab AudioSource"

  void Start() override;
  void Update() override;
};
