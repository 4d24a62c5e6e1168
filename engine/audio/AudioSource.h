#pragma once
// A sound emitter on an object. Fields are read by the audio system every frame (after
// LateUpdate), so changes made in Update are heard that frame.
//
// 2D or 3D: spatialBlend below 0.5 plays the source as a flat, unpositioned sound (music, UI,
// cab sounds); from 0.5 it is placed at the object's position and fades with distance: full
// volume within minDistance, then volume = minDistance / distance, no further fading past
// maxDistance. Doppler shift uses the object's motion relative to the listener, scaled by
// dopplerLevel (0 = none). Stereo clips are never positioned.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"

namespace eng {

// Where the listener is this frame, for placing sources.
struct ListenerFrame {
  Vec3 velocity;
  float dt = 0.f;
};

namespace al {
// What a device voice was last given, so that a frame sends only what changed. known is cleared
// whenever the voice may hold something else (a new voice, a reopened device).
struct SentState {
  bool known = false;
  float gain = 0, pitch = 0, reference = 0, maxDistance = 0, rolloff = 0;
  int relative = 0, looping = 0;
  Vec3 position, velocity;
};
}  // namespace al

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;  // changing it while playing stops the source
  float volume = 1.f;               // 0..1; larger values play at 1
  float pitch = 1.f;                // playback speed; below 0 plays as 0 (stands still)
  bool loop = false;
  bool playOnAwake = true;          // play the clip when the source becomes enabled
  bool mute = false;
  float spatialBlend = 0.f;         // 0 = 2D .. 1 = 3D
  float minDistance = 1.f;          // metres
  float maxDistance = 500.f;        // metres
  float dopplerLevel = 1.f;

  ~AudioSource() override;
  void OnEnable() override;
  void OnDisable() override;

  // Starts the clip from the beginning (again, if it was playing).
  void Play();
  // Stops the clip and every one-shot of this source.
  void Stop();
  // Holds the clip and the one-shots where they are; UnPause (or Play) goes on.
  void Pause();
  void UnPause();
  // Plays a clip once over whatever is playing, at volume × volumeScale; several overlap.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.f);
  // True from Play until the clip ends or is stopped (also while the listener is paused; not
  // while this source is paused).
  bool isPlaying();
  // Playback position in seconds.
  float time();
  void SetTime(float seconds);

  // ---- audio system ----------------------------------------------------------------------------
  // Pushes fields, pose and play state to the device; called once a frame.
  void Sync(const ListenerFrame& listener);
  // Lets go of the device voice (the device is closing).
  void ReleaseVoice();
  // Applies this source's placement and settings to a device voice (its own or a one-shot's),
  // sending only what differs from what the voice was last given.
  void ApplyTo(uint32_t voice, float volumeScale, al::SentState& sent) const;
  bool userPaused() const { return userPaused_; }

 private:
  bool EnsureVoice();
  void Drive();

  uint32_t voice_ = 0;
  al::SentState sent_;  // what voice_ holds
  uint32_t voiceGeneration_ = 0;
  AudioClip* boundClip_ = nullptr;
  std::shared_ptr<AudioClip> playingClip_;  // keeps the bound buffer alive
  bool active_ = false;  // started and neither stopped nor finished
  bool userPaused_ = false;
  Vec3 position_;
  Vec3 velocity_;
  bool hasPosition_ = false;
};

}  // namespace eng
