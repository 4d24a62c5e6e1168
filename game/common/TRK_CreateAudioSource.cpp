/*
 * Gives an owner its sound sources: the first call makes a holder child and later calls find it
 * again by name, so the sources gather in one place. The new object is posed from the owner before
 * it is parented, and playing and timed removal come after the source is configured.
 */
#include "game/common/TRK_CreateAudioSource.h"

namespace TRK_CreateAudioSource {

using namespace eng;

AudioSource* NewAudioSource(GameObject* owner, const std::string& name, float minDistance, float maxDistance,
                            float volume, const std::shared_ptr<AudioClip>& clip, bool loop, bool playNow,
                            bool destroyAfterFinished) {
  if (!owner) return nullptr;
  Transform* holder = owner->transform()->Find("All Audio Sources");
  if (!holder) {
    GameObject* h = GameObject::Create("All Audio Sources", owner->scene());
    h->transform()->SetParent(owner->transform(), false);
    holder = h->transform();
  }
  GameObject* go = GameObject::Create(name, owner->scene());
  go->transform()->SetPositionAndRotation(owner->transform()->position(), owner->transform()->rotation());
  go->transform()->SetParent(holder, true);
  // Set everything before the source wakes, so it does not start on its own.
  auto* src = go->AddComponent<AudioSource>();
  src->playOnAwake = false;
  src->clip = clip;
  src->minDistance = minDistance;
  src->maxDistance = maxDistance;
  src->volume = volume;
  src->loop = loop;
  src->dopplerLevel = 0.5f;
  // Exact comparison: 0 and 0 gives blend 0, while 0 and 50 gives 1.
  src->spatialBlend = minDistance == 0.f && maxDistance == 0.f ? 0.f : 1.f;
  if (playNow) src->Play();
  // The delay is one clip length, whatever loop and playNow say.
  if (destroyAfterFinished) Destroy(go, clip ? clip->length() : 0.f);
  return src;
}

}  // namespace TRK_CreateAudioSource
