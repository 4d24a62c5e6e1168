#pragma once
// The package's sound-source factory: an object of the given name at the owner's pose with an
// audio source, kept under the owner's child "All Audio Sources" (made when missing).
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"

namespace TRK_CreateAudioSource {

// Distances in metres; both 0 makes a flat (2D) source, else a positioned one. Doppler 0.5.
// destroyAfterFinished: the object goes after the clip's length (at once without a clip).
eng::AudioSource* NewAudioSource(eng::GameObject* owner, const std::string& name, float minDistance,
                                 float maxDistance, float volume, const std::shared_ptr<eng::AudioClip>& clip,
                                 bool loop, bool playNow, bool destroyAfterFinished);

}  // namespace TRK_CreateAudioSource
