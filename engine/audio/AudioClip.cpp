/*
 * Turns WAV and Ogg Vorbis files, or generated waveforms, into clips of float samples and copies
 * those into 16-bit OpenAL buffers on demand. Load looks in the name table first and then under
 * data/; the file readers and the generators end in Create, which checks the samples, numbers the
 * clip and lists it with AudioSystem. The name table shares ownership of its clips, while
 * AudioSystem's list merely points at them, so a clip must leave that list when it is destroyed. A
 * device buffer counts only for the device generation it was made in.
 */
#include "engine/audio/AudioClip.h"

#include <AL/al.h>
#include <SDL2/SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/res/Resources.h"

namespace eng {

namespace {

// Clips by name: those registered from code and those loaded from files.
std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Named() {
  // Allocated and never freed, so the clips it holds are not torn down among the other statics at
  // exit. std::less<> lets Load search with a string_view without building a string first.
  static auto* m = new std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>();
  return *m;
}

uint64_t NextId() {
  // The first id is 1, so 0 stays the mark of a clip that Create has not numbered yet.
  static uint64_t next = 0;
  return ++next;
}

// Reads any WAV SDL understands (PCM 8/16/24/32-bit, float, ADPCM) as float samples.
std::shared_ptr<AudioClip> ReadWav(const std::string& path, const std::string& name, bool quiet) {
  SDL_AudioSpec spec{};
  Uint8* raw = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &raw, &len)) {
    if (!quiet) Debug::LogError("audio: cannot read ", path, ": ", SDL_GetError());
    return nullptr;
  }
  SDL_AudioCVT cvt;
  // Channels and rate are the same on both sides, so only the sample format changes. The result is
  // negative on failure, 0 when the samples are floats already and positive when a conversion has
  // to run.
  const int need = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS,
                                     spec.channels, spec.freq);
  if (need < 0) {
    if (!quiet) Debug::LogError("audio: cannot convert ", path, ": ", SDL_GetError());
    SDL_FreeWAV(raw);
    return nullptr;
  }
  // SDL converts in place, so the buffer needs room for the largest stage, which is len times
  // len_mult. With 1000 bytes of 16-bit samples, the 500 samples grow to 2000 bytes of floats.
  std::vector<Uint8> work(size_t(len) * size_t(std::max(cvt.len_mult, 1)));
  std::memcpy(work.data(), raw, len);
  // The samples now live in work, so the failure return below has nothing of SDL's left to free.
  SDL_FreeWAV(raw);
  size_t bytes = len;
  if (need > 0) {
    cvt.buf = work.data();
    cvt.len = int(len);
    if (SDL_ConvertAudio(&cvt) != 0) {
      if (!quiet) Debug::LogError("audio: cannot convert ", path, ": ", SDL_GetError());
      return nullptr;
    }
    bytes = size_t(cvt.len_cvt);
  }
  std::vector<float> samples(bytes / sizeof(float));
  std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
  auto clip = AudioClip::Create(name, std::move(samples), spec.channels, spec.freq);
  if (!clip && !quiet) Debug::LogError("audio: ", path, " is not a sound we can play");
  return clip;
}

// Longer than this is a damaged header, not a game sound: 10 minutes of stereo at 48 kHz.
constexpr int64_t kMaxOggFrames = int64_t(48000) * 600;

// Reads an Ogg Vorbis file as float samples, interleaved as the file has them.
std::shared_ptr<AudioClip> ReadOgg(const std::string& path, const std::string& name, bool quiet) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) {
    if (!quiet) Debug::LogError("audio: cannot read ", path, ": not an Ogg Vorbis file");
    return nullptr;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  const int64_t total = ov_pcm_total(&vf, -1);
  // Checked before the reserve below, because the length comes from the file and sets how much
  // memory is asked for. A negative total means the library could not tell the length.
  if (!info || info->channels < 1 || info->channels > 2 || total < 0 || total > kMaxOggFrames) {
    if (!quiet) Debug::LogError("audio: ", path, " is not a sound we can play (", info ? info->channels : 0,
                                " channels, ", total, " frames)");
    ov_clear(&vf);
    return nullptr;
  }
  const int channels = info->channels;
  const int rate = int(info->rate);
  std::vector<float> samples;
  samples.reserve(size_t(total) * size_t(channels));
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    // n counts frames, not floats, and is at most 4096. pcm points into the decoder's own memory,
    // so the block has to be copied out before the next read.
    long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n == 0) break;
    if (n < 0) {
      if (n == OV_HOLE) continue;  // a gap in the stream: go on with what follows
      if (!quiet) Debug::LogError("audio: ", path, " is damaged after ", samples.size() / size_t(channels), " frames");
      ov_clear(&vf);
      return nullptr;
    }
    // Chained streams may change their layout; a clip keeps the first one's.
    const vorbis_info* now = ov_info(&vf, section);
    // A block that would cross the frame limit is dropped whole, and the clip keeps what came
    // before it.
    if (!now || now->channels != channels || samples.size() / size_t(channels) + size_t(n) > size_t(kMaxOggFrames)) break;
    // The decoder gives one array per channel; a clip wants them interleaved, so stereo is stored
    // as left 0, right 0, left 1, right 1.
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) samples.push_back(pcm[c][i]);
  }
  ov_clear(&vf);
  auto clip = AudioClip::Create(name, std::move(samples), channels, rate);
  if (!clip && !quiet) Debug::LogError("audio: ", path, " is not a sound we can play");
  return clip;
}

// data/<name>.ogg (else .wav), or data/<name> when the name already has an extension.
std::string FileOf(std::string_view name) {
  // Whatever follows the last dot of the file name counts as an extension, so "horn.v2" is looked
  // up exactly as written. The path returned may not exist; Load checks that.
  std::string rel(name);
  if (!std::filesystem::path(rel).extension().empty()) return Resources::PathOf(rel);
  const std::string ogg = Resources::PathOf(rel + ".ogg");
  return std::filesystem::exists(ogg) ? ogg : Resources::PathOf(rel + ".wav");
}

// Decides which reader Load uses: anything other than exactly ".ogg" goes to ReadWav.
bool IsOgg(const std::string& path) { return std::filesystem::path(path).extension() == ".ogg"; }

}  // namespace

// RemoveClip is needed because the system keeps plain pointers: an entry left behind would make
// FindLive and SceneLoaded touch a destroyed clip.
AudioClip::~AudioClip() {
  ReleaseBuffer();
  AudioSystem::RemoveClip(this);
}

// The single way to make a clip, so the checks here hold for every one: samples() can divide by
// channels_ and length() by frequency_. An empty sample list passes and gives a clip of length 0.
std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples,
                                             int channels, int frequency) {
  if (channels != 1 && channels != 2) {
    Debug::LogError("audio: clip \"", name, "\" has ", channels, " channels; only 1 or 2 play");
    return nullptr;
  }
  if (frequency < 1000 || frequency > 384000) {
    Debug::LogError("audio: clip \"", name, "\" has a sample rate of ", frequency, " Hz");
    return nullptr;
  }
  if (samples.size() % size_t(channels) != 0) {
    Debug::LogError("audio: clip \"", name, "\" has ", samples.size(), " samples, not whole ",
                    channels, "-channel frames");
    return nullptr;
  }
  // The constructor is private, which std::make_shared cannot reach, hence the plain new.
  std::shared_ptr<AudioClip> c(new AudioClip());
  c->name_ = std::move(name);
  c->channels_ = channels;
  c->frequency_ = frequency;
  c->data_ = std::move(samples);
  // Infinities are silenced along with not-a-number values. buffer() relies on this: std::clamp
  // lets a NaN through, and rounding one to an integer has no defined result.
  for (float& s : c->data_)
    if (!std::isfinite(s)) s = 0.f;
  c->id_ = NextId();
  AudioSystem::AddClip(c.get());
  return c;
}

// A clip replaced here lives on for as long as something else holds it, but Save then writes it by
// live id, since its name leads to another clip.
void AudioClip::Register(const std::shared_ptr<AudioClip>& clip) {
  if (!clip) return;
  Named()[clip->name()] = clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view name, bool quiet) {
  auto& named = Named();
  // Registered clips come before any check of the name or the disk, so a clip made in code hides a
  // file of the same name.
  if (auto it = named.find(name); it != named.end()) return it->second;
  // Names containing ".." are refused, which keeps the lookup from climbing out of the data
  // folder.
  if (name.empty() || name.find("..") != std::string_view::npos) {
    if (!quiet) Debug::LogError("audio: no sound named \"", name, "\"");
    return nullptr;
  }
  const std::string path = FileOf(name);
  if (!std::filesystem::exists(path)) {
    if (!quiet) Debug::LogError("audio: no sound named \"", name, "\" (looked for ", path, ")");
    return nullptr;
  }
  if (std::string why; !Resources::CheckDataFile(path, why)) {
    Debug::LogError("audio: cannot read ", why);
    return nullptr;
  }
  auto clip = IsOgg(path) ? ReadOgg(path, std::string(name), quiet) : ReadWav(path, std::string(name), quiet);
  // Only successes are remembered: a missing or unreadable file is tried again on the next call.
  // The key equals the clip's own name, which is what Save looks it up by.
  if (clip) named.emplace(std::string(name), clip);
  return clip;
}

// Clips still held elsewhere survive this and keep playing, but the next Load of the same name
// reads the file again and makes a separate clip.
void AudioClip::ClearCache() { Named().clear(); }

std::shared_ptr<AudioClip> AudioClip::Tone(std::string name, float hz, float seconds, float amplitude,
                                           int frequency) {
  // Rounded to whole samples: 0.5 s at 44100 Hz gives 22050. A negative duration gives an empty
  // clip.
  const int n = std::max(0, int(std::lround(double(seconds) * frequency)));
  std::vector<float> s(static_cast<size_t>(n));
  // Phase step per sample in radians: 441 Hz at 44100 Hz gives 2π/100, one full cycle every 100
  // samples.
  const double w = 2.0 * std::numbers::pi * double(hz) / double(frequency);
  for (int i = 0; i < n; ++i) s[size_t(i)] = amplitude * float(std::sin(w * i));
  return Create(std::move(name), std::move(s), 1, frequency);
}

std::shared_ptr<AudioClip> AudioClip::Noise(std::string name, float seconds, float amplitude,
                                            uint32_t seed, int frequency) {
  const int n = std::max(0, int(std::lround(double(seconds) * frequency)));
  std::vector<float> s(static_cast<size_t>(n));
  // Xorshift never leaves 0, so a zero seed would give a constant instead of noise; seeds 0 and 1
  // therefore sound the same.
  uint32_t x = seed ? seed : 1;  // xorshift32: cheap, and the same seed gives the same hiss
  for (int i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Maps the 32-bit range onto -1..1 before scaling: 2147483648 becomes 0 and 3221225472 becomes
    // 0.5.
    s[size_t(i)] = amplitude * (float(x) / 2147483648.f - 1.f);
  }
  return Create(std::move(name), std::move(s), 1, frequency);
}

std::shared_ptr<AudioClip> AudioClip::Sweep(std::string name, float fromHz, float toHz, float seconds,
                                            float amplitude, int frequency) {
  const int n = std::max(0, int(std::lround(double(seconds) * frequency)));
  std::vector<float> s(static_cast<size_t>(n));
  // The phase is summed step by step. Taking the sine of the current frequency times the elapsed
  // time would glide too fast and overshoot toHz.
  double phase = 0.0;
  for (int i = 0; i < n; ++i) {
    s[size_t(i)] = amplitude * float(std::sin(phase));
    // Reaches toHz exactly at the last sample: 100 to 200 Hz over three samples gives 100, 150,
    // 200. The n > 1 test avoids dividing by zero for a single sample.
    const double hz = fromHz + (toHz - fromHz) * (n > 1 ? double(i) / double(n - 1) : 0.0);
    phase += 2.0 * std::numbers::pi * hz / double(frequency);
  }
  return Create(std::move(name), std::move(s), 1, frequency);
}

uint32_t AudioClip::buffer() {
  if (!AudioSystem::deviceOpen()) return 0;
  // After the device was reopened the old number means nothing, or names another clip's buffer, so
  // a generation mismatch leads to a new upload.
  if (buffer_ && bufferGeneration_ == AudioSystem::generation()) return buffer_;
  // 16-bit on the device: every OpenAL has it, and it halves the memory of float.
  std::vector<int16_t> pcm(data_.size());
  // Out-of-range samples are clipped rather than wrapped round: 1.5 becomes 32767, and 0.5 becomes
  // 16384.
  for (size_t i = 0; i < data_.size(); ++i)
    pcm[i] = int16_t(std::lround(std::clamp(data_[i], -1.f, 1.f) * 32767.f));
  // Clears any error left by earlier calls, so the check below speaks for these two calls alone.
  // On failure nothing is stored, and the next call tries again.
  alGetError();
  ALuint b = 0;
  alGenBuffers(1, &b);
  alBufferData(b, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
               ALsizei(pcm.size() * sizeof(int16_t)), frequency_);
  if (alGetError() != AL_NO_ERROR) {
    Debug::LogError("audio: the device refused the samples of \"", name_, "\"");
    alDeleteBuffers(1, &b);
    return 0;
  }
  buffer_ = b;
  bufferGeneration_ = AudioSystem::generation();
  return buffer_;
}

void AudioClip::ReleaseBuffer() {
  // Deletes only a buffer of the device that is open now. A number from an earlier generation
  // could belong to some other clip today.
  if (buffer_ && bufferGeneration_ == AudioSystem::generation() && AudioSystem::deviceOpen())
    alDeleteBuffers(1, &buffer_);
  buffer_ = 0;
}

// ---- codec -----------------------------------------------------------------------------------
json Codec<std::shared_ptr<AudioClip>>::Save(const std::shared_ptr<AudioClip>& v, SaveContext&) {
  if (!v) return nullptr;
  auto& named = Named();
  // The name is written only when it leads back to this very clip. One that was never registered,
  // or whose name was taken over since, is written by id instead.
  if (auto it = named.find(v->name()); it != named.end() && it->second == v) return v->name();
  return json{{"live", v->id()}};
}

void Codec<std::shared_ptr<AudioClip>>::Load(std::shared_ptr<AudioClip>& v, const json& j,
                                             LoadContext& ctx) {
  v.reset();
  if (j.is_null()) return;
  if (j.is_string()) {
    // Loads quietly because the failure is reported once, through ctx, on the next line.
    v = AudioClip::Load(j.get<std::string>(), true);
    if (!v) ctx.Error("no sound named \"" + j.get<std::string>() + "\" (or it is not a readable OGG or WAV)");
    return;
  }
  if (j.is_object() && j.contains("live") && j["live"].is_number_unsigned()) {
    v = AudioClip::FindLive(j["live"].get<uint64_t>());
    if (!v) ctx.Error("the sound " + j.dump() + " no longer exists");
    return;
  }
  ctx.Error("expected a sound name such as \"sounds/horn\", got " + JsonKind(j));
}

}  // namespace eng
