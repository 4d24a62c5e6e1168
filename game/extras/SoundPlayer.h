#pragma once
// Impact sounds of the truck, on the object named "Audier": the vehicle controller sends
// "PlaySound" with 2 for wooden obstacles and 1 for stone ones.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"

class SoundPlayer : public eng::Component {
 public:
  std::vector<std::shared_ptr<eng::AudioClip>> Woods;
  std::vector<std::shared_ptr<eng::AudioClip>> Stones;

  void Start() override;
  void PlaySound(int x);

  eng::AudioSource* source() const { return source_.get(); }

 private:
  eng::Ref<eng::AudioSource> source_;  // the one added at start
};
