#pragma once
// A sound: interleaved float samples (-1..1), 1 or 2 channels, at a sample rate. Clips come from
// Ogg Vorbis or WAV files under data/ (any WAV SDL reads) or are made in code; either way they are
// found by name: "sounds/engine_idle" is data/sounds/engine_idle.ogg (or .wav when there is no
// .ogg), and clips made in code are found
// under the name they were registered with. The samples go to the audio device once, when a
// source first plays the clip.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace eng {

class AudioClip : public std::enable_shared_from_this<AudioClip> {
 public:
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // A clip from samples (interleaved when stereo). Null, with a log line, when channels is not
  // 1 or 2, the rate is outside 1000..384000 Hz or the sample count is not a whole number of
  // frames. Not-a-number samples play as silence.
  static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples,
                                           int channels, int frequency);
  // Makes a clip made in code findable by its name (replacing an earlier one of that name).
  static void Register(const std::shared_ptr<AudioClip>& clip);
  // By name: a registered clip, else data/<name>.ogg or .wav (or data/<name> when it has an
  // extension), loaded once. Null, with a log line unless quiet, when there is no such sound or
  // the file is not a readable OGG or WAV.
  static std::shared_ptr<AudioClip> Load(std::string_view name, bool quiet = false);
  // The live clip with this id (see id()); null when it is gone.
  static std::shared_ptr<AudioClip> FindLive(uint64_t id);
  // Forgets registered and loaded clips (tests, a changed data folder).
  static void ClearCache();

  // Sounds for placeholders and tests. Mono; amplitude is the peak (0..1).
  static std::shared_ptr<AudioClip> Tone(std::string name, float hz, float seconds,
                                         float amplitude = 0.5f, int frequency = 44100);
  // White noise from a fixed seed, so the same call gives the same sound.
  static std::shared_ptr<AudioClip> Noise(std::string name, float seconds, float amplitude = 0.5f,
                                          uint32_t seed = 1, int frequency = 44100);
  // A sine gliding linearly from fromHz to toHz.
  static std::shared_ptr<AudioClip> Sweep(std::string name, float fromHz, float toHz, float seconds,
                                          float amplitude = 0.5f, int frequency = 44100);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  int samples() const { return static_cast<int>(data_.size() / size_t(channels_)); }  // frames
  float length() const { return float(samples()) / float(frequency_); }               // seconds
  const std::vector<float>& data() const { return data_; }
  uint64_t id() const { return id_; }

  // The device buffer holding the samples, made on first use; 0 without an audio device.
  uint32_t buffer();
  // Drops the device buffer (the device is closing).
  void ReleaseBuffer();

 private:
  AudioClip() = default;
  std::string name_;
  int channels_ = 1;
  int frequency_ = 44100;
  std::vector<float> data_;
  uint64_t id_ = 0;
  uint32_t buffer_ = 0;
  uint32_t bufferGeneration_ = 0;
};

// Scene files name a clip by its name: "sounds/horn". A clip made in code and never registered
// is copied by Instantiate as {"live": id}, which only means something while the game runs.
template <> struct Codec<std::shared_ptr<AudioClip>> {
  static json Save(const std::shared_ptr<AudioClip>& v, SaveContext& ctx);
  static void Load(std::shared_ptr<AudioClip>& v, const json& j, LoadContext& ctx);
  static std::string Name() { return "AudioClip"; }
};

}  // namespace eng
