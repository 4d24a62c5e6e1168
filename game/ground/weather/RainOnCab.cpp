/*
 * Start supplies the sound source; Update then reads the Water flag each frame, ramps the volume
 * toward its target and decides from the new volume whether the loop should play.
 */
#include "game/ground/weather/RainOnCab.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "game/ground/weather/WaterEffectEngine.h"
#include "game/common/TRK_CreateAudioSource.h"

using namespace eng;

ENG_REGISTER(RainOnCab) {
  r.field("rainSound", &RainOnCab::rainSound)
      .field("maxVolume", &RainOnCab::maxVolume)
      .field("fadeTime", &RainOnCab::fadeTime)
      .field("source", &RainOnCab::source);
}

void RainOnCab::Start() {
  // A source already set in the scene is kept.
  if (!source)
    source = TRK_CreateAudioSource::NewAudioSource(gameObject(), "Rain On Cab AudioSource", 0, 0, 0, rainSound, true,
                                                   false, false);
}

void RainOnCab::Update() {
  AudioSource* a = source.get();
  if (!a || !rainSound) return;
  if (a->clip != rainSound) a->clip = rainSound;
  const WaterEffectEngine* weather = GetComponent<WaterEffectEngine>();
  const float target = weather && weather->Water ? maxVolume : 0.f;
  // A straight ramp: fadeTime seconds for the whole way, whatever the frame rate.
  const float step = maxVolume * Time::deltaTime / std::max(fadeTime, 1e-3f);
  // min and max land the ramp exactly on the target: from 0.69 with a step of 0.014 it reaches
  // 0.7, not 0.704. On the way down it reaches 0, which stops the loop.
  a->volume = a->volume < target ? std::min(a->volume + step, target) : std::max(a->volume - step, target);
  if (a->volume > 0.f && !a->isPlaying()) a->Play();
  if (a->volume <= 0.f && a->isPlaying()) a->Stop();
}
