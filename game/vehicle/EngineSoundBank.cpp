/*
 * Turns the truck's revolutions and gas into volumes and pitches for a set of looping sources.
 * Start creates two sources per band, plus one for the turbo and one for the pops, so on_ and off_
 * run parallel to bandRPM. Each frame Update smooths the gas and the running state, has MixAt fill
 * mix_, and applies the result to the sources. Update indexes on_ and off_ by bandRPM's size, so
 * the bands must not grow after Start.
 */
#include "game/vehicle/EngineSoundBank.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/common/TRK_CreateAudioSource.h"

using namespace eng;

void EngineSoundBank::MixAt(float rpm, float ld, const std::vector<float>& bands, Mix& out) {
  const size_t n = bands.size();
  out.on.assign(n, 0.f);
  out.off.assign(n, 0.f);
  out.pitch.assign(n, 1.f);
  // Leave before front() and back(), which need at least one band.
  if (n == 0) return;
  ld = Mathf::Clamp01(ld);
  rpm = std::max(rpm, 0.f);
  // The bands' weights go into `on` first, then become the volumes (no scratch array per frame).
  std::vector<float>& w = out.on;
  if (rpm <= bands.front()) {
    w.front() = 1.f;
  } else if (rpm >= bands.back()) {
    w.back() = 1.f;
  } else {
    // Stops at the first band above rpm. Bands 1000 and 2000 at 1500 rpm give t = 0.5 and both
    // weights about 0.707.
    for (size_t i = 0; i + 1 < n; ++i)
      if (rpm < bands[i + 1]) {
        // Equal power: cos and sin of a quarter turn across the gap.
        const float t = (rpm - bands[i]) / std::max(bands[i + 1] - bands[i], 1.f);
        w[i] = std::cos(t * Mathf::PI * 0.5f);
        w[i + 1] = std::sin(t * Mathf::PI * 0.5f);
        break;
      }
  }
  for (size_t i = 0; i < n; ++i) {
    // w is out.on itself, so the weight is copied before on[i] overwrites it; off[i] still needs
    // the raw value. A weight of 0.707 at load 0.5 gives on 0.48 and off 0.28.
    const float weight = w[i];
    out.on[i] = weight * (0.35f + 0.65f * ld);
    out.off[i] = weight * (1.f - ld) * 0.8f;
    // The floor of 0.3 keeps a loop turning at 0 rpm, and the divisor is at least 1 so a band of 0
    // cannot divide by zero.
    out.pitch[i] = Mathf::Clamp(rpm / std::max(bands[i], 1.f), 0.3f, 2.5f);
  }
}

void EngineSoundBank::Start() {
  car_ = transform()->root()->GetComponent<TRK_CarControllerV3>();
  if (!car_) Debug::LogWarning("EngineSoundBank on ", gameObject()->name, ": no TRK_CarControllerV3 on the root; silent");
  if (loopsOn.size() != bandRPM.size() || loopsOff.size() != bandRPM.size())
    Debug::LogWarning("EngineSoundBank on ", gameObject()->name, ": ", bandRPM.size(), " bands but ", loopsOn.size(),
                      " on-load and ", loopsOff.size(), " off-load loops; the missing ones stay silent");
  on_.clear();
  off_.clear();
  auto source = [&](const char* name, const std::shared_ptr<AudioClip>& clip, bool loop) {
    return Ref<AudioSource>(TRK_CreateAudioSource::NewAudioSource(gameObject(), name, minDistance, maxDistance, 0.f,
                                                                  clip, loop, false, false));
  };
  // A band without a clip still gets its source, which keeps the indices aligned; Update skips
  // sources that have no clip.
  for (size_t i = 0; i < bandRPM.size(); ++i) {
    on_.push_back(source("Engine Bank On", i < loopsOn.size() ? loopsOn[i] : nullptr, true));
    off_.push_back(source("Engine Bank Off", i < loopsOff.size() ? loopsOff[i] : nullptr, true));
  }
  turbo_ = source("Engine Bank Turbo", turboClip, true);
  pop_ = source("Engine Bank Pops", nullptr, false);
}

void EngineSoundBank::Update() {
  const float dt = Time::deltaTime;
  const bool running = car_ && car_->engineRunning;
  const float rpm = car_ ? car_->engineRPM : 0.f;
  // A stopped engine counts as no gas, so load drains even while the pedal is held.
  const float gas = car_ && running ? Mathf::Clamp01(car_->_gasInput()) : 0.f;
  load = Mathf::MoveTowards(load, gas, dt * 5.f);
  fade = Mathf::MoveTowards(fade, running ? 1.f : 0.f, dt * 2.f);
  auto each = [&](auto&& f) {
    for (auto& s : on_) f(s);
    for (auto& s : off_) f(s);
    f(turbo_);
  };
  // Fully faded, the loops are stopped instead of running silently. The pop source is not among
  // them, so a pop already begun is not cut off here.
  if (fade <= 0.f) {
    each([](Ref<AudioSource>& s) {
      if (s && s->isPlaying()) s->Stop();
    });
    return;
  }
  MixAt(rpm, load, bandRPM, mix_);
  // Stopping, the loops also wind down in pitch as the engine does.
  const float spin = 0.6f + 0.4f * fade;
  for (size_t i = 0; i < bandRPM.size(); ++i) {
    for (auto [src, v] : {std::pair{&on_[i], mix_.on[i]}, std::pair{&off_[i], mix_.off[i]}}) {
      AudioSource* a = *src;
      if (!a || !a->clip) continue;
      a->volume = volume * fade * v;
      a->pitch = mix_.pitch[i] * spin;
      if (!a->isPlaying()) a->Play();
    }
  }
  if (AudioSource* t = turbo_; t && t->clip) {
    const float top = car_ ? std::max(car_->maxEngineRPM, 1.f) : 3000.f;
    // The whistle is silent up to 40% of top and reaches its full share at 90%: with top at 3000
    // it rises from 1200 to 2700 rpm.
    t->volume = volume * fade * 0.3f * load * Mathf::Clamp01((rpm - 0.4f * top) / (0.5f * top));
    t->pitch = 0.5f + rpm / top;
    if (!t->isPlaying()) t->Play();
  }
  // Pops: the gas let off (from above 0.6 to below 0.2 within half a second) high in the revolutions.
  gasPeak_ = std::max(gas, gasPeak_ - dt * 0.8f);
  popWait_ = std::max(0.f, popWait_ - dt);
  if (running && gasPeak_ > 0.6f && gas < 0.2f && rpm > popRPM && popWait_ <= 0.f && !popClips.empty() && pop_) {
    pop_->PlayOneShot(popClips[size_t(Random::Range(0, int(popClips.size())))], volume * 0.8f);
    ++pops;
    // Clearing the peak means the gas must pass 0.6 again before another pop, and popWait_ keeps
    // pops at least 0.6 s apart however fast the pedal is pumped.
    gasPeak_ = 0.f;
    popWait_ = 0.6f;
  }
}

ENG_REGISTER(EngineSoundBank) {
  r.field("loopsOn", &EngineSoundBank::loopsOn)
      .field("loopsOff", &EngineSoundBank::loopsOff)
      .field("bandRPM", &EngineSoundBank::bandRPM)
      .field("turboClip", &EngineSoundBank::turboClip)
      .field("popClips", &EngineSoundBank::popClips)
      .field("volume", &EngineSoundBank::volume)
      .field("minDistance", &EngineSoundBank::minDistance)
      .field("maxDistance", &EngineSoundBank::maxDistance)
      .field("popRPM", &EngineSoundBank::popRPM)
      .field("load", &EngineSoundBank::load)
      .field("fade", &EngineSoundBank::fade)
      .field("pops", &EngineSoundBank::pops);
}
