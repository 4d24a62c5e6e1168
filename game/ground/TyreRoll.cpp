/*
 * Each frame picks the clip shared by the largest number of firm, grounded wheels, then eases one
 * source's volume toward a level set by the body's speed. The wheels are collected once, in Start,
 * so wheels added later are not counted.
 */
#include "game/ground/TyreRoll.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/ground/TRK_WheelCollider.h"
#include "game/common/TRK_CreateAudioSource.h"

using namespace eng;

ENG_REGISTER(TyreRoll) {
  r.field("fullSpeed", &TyreRoll::fullSpeed)
      .field("maxVolume", &TyreRoll::maxVolume)
      .field("minPitch", &TyreRoll::minPitch)
      .field("maxPitch", &TyreRoll::maxPitch)
      .field("source", &TyreRoll::source);
}

void TyreRoll::Start() {
  for (TRK_WheelCollider* w : GetComponentsInChildren<TRK_WheelCollider>(true)) wheels_.emplace_back(w);
  if (!source)
    source = TRK_CreateAudioSource::NewAudioSource(gameObject(), "Tyre Roll AudioSource", 5, 40, 0, nullptr, true,
                                                   false, false);
}

std::shared_ptr<AudioClip> TyreRoll::GroundUnderWheels() const {
  // A handful of wheels and at most a few grounds: count them in place.
  std::shared_ptr<AudioClip> best;
  int bestCount = 0;
  for (size_t i = 0; i < wheels_.size(); ++i) {
    TRK_WheelCollider* w = wheels_[i].get();
    if (!w || w->inmud || !w->audioClip) continue;
    WheelCollider* wc = w->wheelCollider();
    if (!wc || !wc->isGrounded()) continue;
    int count = 0;
    for (const auto& o : wheels_)
      if (o && !o->inmud && o->audioClip == w->audioClip && o->wheelCollider() && o->wheelCollider()->isGrounded())
        ++count;
    // Strictly greater, so on a tie the clip of the earlier wheel in the list wins.
    if (count > bestCount) bestCount = count, best = w->audioClip;
  }
  return best;
}

void TyreRoll::Update() {
  AudioSource* a = source.get();
  if (!a) return;
  const Rigidbody* rb = GetComponent<Rigidbody>();
  const float kmh = rb ? rb->velocity().magnitude() * 3.6f : 0.f;
  const std::shared_ptr<AudioClip> clip = GroundUnderWheels();
  // Share of the remaining gap closed this frame: 0.16 at 0.02 s. From 0.125 s up the clamp makes
  // it a full step.
  const float k = Mathf::Clamp01(Time::deltaTime * 8.f);
  if (!clip) {
    a->volume = Mathf::Lerp(a->volume, 0.f, k);
    // The fade shrinks by a fraction each frame, so a threshold ends it.
    if (a->volume < 0.02f && a->isPlaying()) a->Stop();
    return;
  }
  if (a->clip != clip) a->clip = clip;
  if (!a->isPlaying()) a->Play();
  // With fullSpeed 50, at 50 km/h the volume heads for maxVolume while the pitch is halfway, 1.05
  // between 0.8 and 1.3. A fullSpeed of zero or less skips the division and uses both maxima.
  const float share = fullSpeed > 0.f ? Mathf::Clamp01(kmh / fullSpeed) : 1.f;
  a->volume = Mathf::Lerp(a->volume, maxVolume * share, k);
  a->pitch = Mathf::Lerp(minPitch, maxPitch, fullSpeed > 0.f ? Mathf::Clamp01(kmh / (2.f * fullSpeed)) : 1.f);
}
