#pragma once
// Splashes of a body of water (on the water's trigger volume, next to VertexEditWater): a splash
// when a moving body (a truck, a trailer) drives in, louder the faster it comes, then smaller
// splashes every so often while it wades on, more often the faster it goes. A body that stands
// still in the water is quiet. The sounds come from the water's own source at the body, so a
// splash far from the camera is faint.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"

namespace eng {
class Rigidbody;
}

class WaterSplash : public eng::Component {
 public:
  std::vector<std::shared_ptr<eng::AudioClip>> splashes;  // picked at random for each splash
  float minSpeed = 1.5f;   // m/s: slower bodies make no sound
  float fullSpeed = 8.f;   // m/s: at and above this the entry splash is at full volume
  float wadeEvery = 0.9f;  // seconds between wading splashes at fullSpeed (longer when slower)
  eng::Ref<eng::AudioSource> source;  // made at start: "Splash AudioSource"
  int splashesMade = 0;               // every splash played so far
  float lastLoudness = 0.f;           // of the last one, 0..1

  void Start() override;
  void Update() override;
  void OnTriggerEnter(eng::Collider* other) override;
  void OnTriggerExit(eng::Collider* other) override;

  // Loudness (0..1) of a splash of a body at `speed` m/s; 0 below minSpeed.
  float Loudness(float speed) const;
  int bodiesInside() const { return static_cast<int>(inside_.size()); }

 private:
  struct Inside {
    eng::Ref<eng::Rigidbody> body;
    int colliders = 0;     // a body enters with each of its colliders
    float untilNext = 0.f;  // seconds to its next wading splash
  };
  void SplashAt(const eng::Rigidbody& body, float loudness);
  std::vector<Inside> inside_;
  uint32_t rng_ = 0x5EA5u;
};
