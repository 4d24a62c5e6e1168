#include "game/extras/SoundPlayer.h"

#include "engine/core/Random.h"
#include "game/common/Tags.h"

using namespace eng;

void SoundPlayer::Start() {
  // Rides along with the truck; the sound is flat stereo, so where exactly does not matter.
  if (GameObject* truck = GameObject::FindWithTag(game::tags::Player))
    transform()->SetParent(truck->transform(), true);
  transform()->SetPosition(Vec3::zero());
  AudioSource* a = gameObject()->AddComponent<AudioSource>();
  a->volume = 1.f;
  a->spatialBlend = 0.f;
  a->loop = false;
  a->playOnAwake = false;
  source_ = a;
}

void SoundPlayer::PlaySound(int x) {
  const auto& clips = x == 2 ? Woods : Stones;
  AudioSource* a = source_.get();
  if (!a || clips.empty()) return;
  const auto& clip = clips[size_t(Random::Range(0, int(clips.size())))];
  if (!clip) return;
  // A new hit cuts the one before: one impact sound at a time.
  a->clip = clip;
  a->Play();
}

ENG_REGISTER(SoundPlayer) {
  r.field("Woods", &SoundPlayer::Woods).field("Stones", &SoundPlayer::Stones).op("PlaySound", &SoundPlayer::PlaySound);
}
