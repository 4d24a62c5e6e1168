#pragma once
// OpenAL Soft behind the audio components. One output device for the run: opened by Install();
// without one (no sound card, no server, a driver that refuses) the game runs silent and says so
// once in the log. Each frame, after LateUpdate, it places the listener and every source from
// their transforms, applies their fields and the listener's pause, and recycles finished
// one-shots. Nothing is allocated per frame.
//
// TRUCK_AUDIO_DEVICE names the output device to open (default: the system's default output).
// OpenAL Soft's own settings apply: ALSOFT_DRIVERS=null gives a silent device, ALSOFT_DRIVERS=wave
// with an alsoft.conf ([wave] file=out.wav, found through ALSOFT_CONF) writes what plays to a file.
#include <cstdint>
#include <memory>

#include "engine/core/Engine.h"

namespace eng {

class AudioClip;
class AudioSource;

class AudioSystem : public System {
 public:
  // Adds the audio system to the engine and opens the device if it was not tried yet. Calling it
  // again (also after Engine::Reset) is safe; a device that failed is not tried again.
  static AudioSystem& Install();
  // Closes the device: every source stops. A later Install() opens it again.
  static void Shutdown();
  static bool deviceOpen();
  // Bumped each time a device opens: voices and buffers from an older device are gone.
  static uint32_t generation();

  int order() const override { return 900; }
  void Render() override;
  // Gives the device the samples of every clip not yet on it, so the level's first engine loop,
  // gear change or splash does not convert and upload them while the player drives.
  void SceneLoaded(Scene& scene) override;

  // ---- for the components ------------------------------------------------------------------
  static void AddSource(AudioSource* s);
  static void RemoveSource(AudioSource* s);
  static void AddClip(AudioClip* c);
  static void RemoveClip(AudioClip* c);
  // Starts a one-shot voice for owner; silently nothing without a device.
  static void PlayOneShot(AudioSource* owner, const std::shared_ptr<AudioClip>& clip, float volumeScale);
  // Stop / pause / resume the one-shots of owner.
  static void StopOneShots(const AudioSource* owner);
  static void RefreshOneShots(const AudioSource* owner);
  // One-shots of owner still sounding.
  static int oneShotCount(const AudioSource* owner);
};

}  // namespace eng
