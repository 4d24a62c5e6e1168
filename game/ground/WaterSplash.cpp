/*
 * Turns trigger events and body speeds into splash sounds. Enter and exit events keep one entry
 * for each non-kinematic body, with a count of its colliders in the water. A new entry brings the
 * entry splash, and Update then counts that entry down to the quieter wading ones. Both take their
 * level from Loudness and play through SplashAt, on one shared audio source.
 */
#include "game/ground/WaterSplash.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/TRK_CreateAudioSource.h"

using namespace eng;

namespace {
// The splashes' own variation (which clip, pitch, spacing), off the game's seeded stream so that
// driving through water does not change what the rest of a run draws from it.
float Unit(uint32_t& state) {
  // Relies on unsigned overflow wrapping. The top 24 bits fit a float exactly, so the result is at
  // least 0 and below 1.
  state = state * 1664525u + 1013904223u;
  return float(state >> 8) / float(1u << 24);
}
}  // namespace

ENG_REGISTER(WaterSplash) {
  r.field("splashes", &WaterSplash::splashes)
      .field("minSpeed", &WaterSplash::minSpeed)
      .field("fullSpeed", &WaterSplash::fullSpeed)
      .field("wadeEvery", &WaterSplash::wadeEvery)
      .field("source", &WaterSplash::source)
      .state("splashesMade", &WaterSplash::splashesMade)
      .state("lastLoudness", &WaterSplash::lastLoudness);
}

void WaterSplash::Start() {
  if (!source)
    source = TRK_CreateAudioSource::NewAudioSource(gameObject(), "Splash AudioSource", 4, 60, 1.f, nullptr, false,
                                                   false, false);
}

float WaterSplash::Loudness(float speed) const {
  if (!(speed >= minSpeed)) return 0.f;  // also NaN
  // The floor keeps the division finite when fullSpeed is not above minSpeed.
  const float span = std::max(fullSpeed - minSpeed, 1e-3f);
  // With minSpeed 1.5 and fullSpeed 8, a body at 4.75 m/s is halfway and gets 0.35 + 0.65 * 0.5 =
  // 0.675.
  return 0.35f + 0.65f * Mathf::Clamp01((speed - minSpeed) / span);
}

void WaterSplash::SplashAt(const Rigidbody& body, float loudness) {
  AudioSource* a = source.get();
  if (!a || splashes.empty() || loudness <= 0.f) return;
  const auto& clip = splashes[std::min(splashes.size() - 1, static_cast<size_t>(Unit(rng_) * float(splashes.size())))];
  if (!clip) return;
  a->transform()->SetPosition(body.transform()->position());
  a->pitch = 0.85f + 0.3f * Unit(rng_);
  a->PlayOneShot(clip, loudness);
  ++splashesMade;
  lastLoudness = loudness;
}

void WaterSplash::OnTriggerEnter(Collider* other) {
  Rigidbody* body = other ? other->attachedRigidbody() : nullptr;
  if (!body || body->isKinematic) return;
  auto it = std::find_if(inside_.begin(), inside_.end(), [&](const Inside& i) { return i.body.get() == body; });
  // Another collider of a listed body only raises the count, so a truck with several colliders
  // makes one entry splash.
  if (it != inside_.end()) {
    ++it->colliders;
    return;
  }
  const float speed = body->velocity().magnitude();
  inside_.push_back({Ref<Rigidbody>(body), 1, wadeEvery});
  SplashAt(*body, Loudness(speed));
}

void WaterSplash::OnTriggerExit(Collider* other) {
  Rigidbody* body = other ? other->attachedRigidbody() : nullptr;
  auto it = std::find_if(inside_.begin(), inside_.end(), [&](const Inside& i) { return i.body.get() == body; });
  // The entry goes with the body's last collider; driving in again then makes a new entry splash.
  if (it != inside_.end() && --it->colliders <= 0) inside_.erase(it);
}

void WaterSplash::Update() {
  // Bodies destroyed in the water leave no exit behind them.
  inside_.erase(std::remove_if(inside_.begin(), inside_.end(), [](const Inside& i) { return !i.body; }), inside_.end());
  for (Inside& i : inside_) {
    const float speed = i.body->velocity().magnitude();
    const float loud = Loudness(speed);
    if (loud <= 0.f) {
      // Slow bodies get the full wait back, so setting off again does not splash at once.
      i.untilNext = wadeEvery;
      continue;
    }
    i.untilNext -= Time::deltaTime;
    if (i.untilNext > 0.f) continue;
    SplashAt(*i.body, 0.6f * loud);
    // Faster wading splashes more often: every wadeEvery s at fullSpeed, up to twice that slower.
    i.untilNext = wadeEvery * (2.f - Mathf::Clamp01(speed / std::max(fullSpeed, 1e-3f))) * (0.8f + 0.4f * Unit(rng_));
  }
}
