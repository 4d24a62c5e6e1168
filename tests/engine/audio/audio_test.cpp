// Audio through OpenAL Soft's wave-file driver: every device session writes what it played to a
// WAV file, which the tests read back. The driver and its file are chosen before the library
// first starts (it reads its settings once per process), in a static initialiser below.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/res/Resources.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// A static inside a function, because kWaveDriver's initialiser needs the folder before main
// starts. The process id in the name keeps test programs running side by side out of each other's
// files.
const fs::path& TempDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("truck_audio_test_" + std::to_string(getpid()));
    fs::create_directories(d / "data" / "sounds");
    return d;
  }();
  return dir;
}
// Every device session writes to this one path, so a recording has to be read before the next
// session opens.
fs::path WavePath() { return TempDir() / "out.wav"; }

// The work is in the lambda's side effects; the value only gives SetUp something to check. It runs
// during static initialisation, ahead of any test that could start the library.
const bool kWaveDriver = [] {
  const fs::path conf = TempDir() / "alsoft.conf";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is published. The limiter is off because it could hold down the sum of two voices
  // that OneShotsOverlap measures, and dither because it would add noise to stretches that must be
  // silent.
  std::ofstream(conf) << "[general]\n"
                         "drivers = wave\n"
                         "channels = stereo\n"
                         "frequency = 44100\n"
                         "sample-type = int16\n"
                         "output-limiter = false\n"
                         "dither = false\n"
                         "[wave]\n"
                         "file = "
                      << WavePath().string() << "\n";
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);
  // A device named in the caller's environment must not take the place of the wave driver.
  unsetenv("TRUCK_AUDIO_DEVICE");
  return true;
}();

// What the device wrote: frames of `channels` samples in -1..1.
struct Wave {
  int channels = 0, rate = 0;
  // Interleaved: with two channels, frame 10 has its left sample at index 20 and its right at 21.
  std::vector<float> s;
  // Zero channels means no format was read; the wave then counts as empty and nothing is divided
  // by zero.
  size_t frames() const { return channels ? s.size() / size_t(channels) : 0; }
  // Does no range check, so callers keep the frame below frames() and the channel below channels.
  float At(size_t frame, int ch) const { return s[frame * size_t(channels) + size_t(ch)]; }
  // Largest magnitude over [from, to) seconds, one channel or all (-1).
  float Peak(double from = 0, double to = 1e9, int ch = -1) const {
    float m = 0;
    for (size_t f = Frame(from); f < Frame(to); ++f)
      for (int c = 0; c < channels; ++c)
        if (ch < 0 || c == ch) m = std::max(m, std::fabs(At(f, c)));
    return m;
  }
  double Rms(double from, double to, int ch) const {
    double sum = 0;
    size_t n = 0;
    for (size_t f = Frame(from); f < Frame(to); ++f, ++n) sum += double(At(f, ch)) * At(f, ch);
    // An empty window gives 0, the same as silence. A check for loudness then fails, but a check
    // for quiet would pass, so the latter needs to know that something was recorded.
    return n ? std::sqrt(sum / double(n)) : 0.0;
  }
  // Longest stretch of silence, in seconds.
  double LongestSilence() const {
    // A frame is quiet only if every channel is under 1e-4, about three steps of a 16-bit sample.
    // One louder frame starts the count again, so a tone's brief zero crossings never add up.
    size_t best = 0, run = 0;
    for (size_t f = 0; f < frames(); ++f) {
      bool quiet = true;
      for (int c = 0; c < channels; ++c) quiet &= std::fabs(At(f, c)) < 1e-4f;
      run = quiet ? run + 1 : 0;
      best = std::max(best, run);
    }
    return double(best) / rate;
  }
  // First frame louder than `level`, in seconds (or -1).
  double FirstAbove(float level) const {
    // The tests measure from this point and not from the start of the file, which leaves out the
    // silence before the first sound reaches the device.
    for (size_t f = 0; f < frames(); ++f)
      for (int c = 0; c < channels; ++c)
        if (std::fabs(At(f, c)) > level) return double(f) / rate;
    return -1;
  }
  // Clamped at both ends: a negative time gives frame 0 and a time past the end gives frames().
  // That is how the default end of 1e9 seconds comes to mean the whole recording. At 44100 Hz, 0.5
  // s is frame 22050.
  size_t Frame(double t) const { return std::min(frames(), size_t(std::max(0.0, t) * rate)); }
};

uint32_t U32(const std::string& b, size_t at) {
  // Copied byte by byte because a chunk may put the number at an unaligned offset. The host's byte
  // order is taken to be the file's, little-endian.
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t U16(const std::string& b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

Wave ReadWave(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), {});
  Wave w;
  // Anything without the RIFF and WAVE marks comes back as an empty wave, which Finish reports
  // through its channel and rate checks.
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
  int bits = 0;
  bool isFloat = false;
  // Walks the chunks after the 12-byte file header. Each begins with a four-letter id and a
  // four-byte size, so at least 8 bytes must be left to read one.
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    uint32_t size = U32(b, at + 4);
    const size_t body = at + 8;
    if (id == "fmt ") {
      const uint16_t format = U16(b, body);
      w.channels = U16(b, body + 2);
      w.rate = int(U32(b, body + 4));
      bits = U16(b, body + 14);
      // Format 3 is floating point. 0xFFFE is the extensible form, which keeps the real format
      // code at the start of its sub-format field, 24 bytes into the chunk.
      isFloat = format == 3 || (format == 0xFFFE && U16(b, body + 24) == 3);
    } else if (id == "data") {
      // A file whose writer never finished has no size yet: read to the end.
      if (size == 0 || size == 0xFFFFFFFFu || body + size > b.size()) size = uint32_t(b.size() - body);
      // Relies on the fmt chunk having come first, since the sample size is known from there.
      // Dividing by 32768 takes -32768 to exactly -1 and 32767 to just under 1. Any other layout
      // leaves the samples empty.
      if (bits == 16) {
        for (size_t i = body; i + 2 <= body + size; i += 2) w.s.push_back(int16_t(U16(b, i)) / 32768.f);
      } else if (bits == 32 && isFloat) {
        for (size_t i = body; i + 4 <= body + size; i += 4) {
          float f;
          std::memcpy(&f, b.data() + i, 4);
          w.s.push_back(f);
        }
      }
      break;
    }
    // Chunks are padded to an even length and the size does not count the padding. A chunk at 12
    // with size 5 has its body at 20, and the next one starts at 26.
    at = body + size + (size & 1);
  }
  return w;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kWaveDriver);
    // The engine and the listener's pause and volume are shared by the whole process, so each test
    // starts by putting them back. Log lines left by an earlier test are taken out as well, so a
    // later search sees only this test's lines.
    Engine::Reset();
    AudioListener::pause = false;
    AudioListener::volume = 1.f;
    SetLogEcho(false);
    TakeLogLines();
    Open();
  }
  void TearDown() override {
    // The objects go first, while the audio system is still there for their sources. Most tests
    // have already closed the device through Finish, so Shutdown has to stand a second call.
    Engine::Reset();
    AudioSystem::Shutdown();
    AudioListener::pause = false;
  }
  void Open() {
    AudioSystem::Install();
    // A failed ASSERT leaves only this helper. Called from SetUp it still keeps the test body from
    // running, but a test that calls Open itself goes on to its next line.
    ASSERT_TRUE(AudioSystem::deviceOpen()) << "the wave-file driver did not open";
  }
  // Runs frames for `seconds` of real time: the wave driver mixes as a sound card would.
  void RunFor(double seconds) {
    using clock = std::chrono::steady_clock;
    // The device mixes by the real clock, so the loop waits for real time to pass and does not
    // count frames.
    const auto end = clock::now() + std::chrono::duration<double>(seconds);
    auto last = clock::now();
    while (clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const auto now = clock::now();
      // The measured step is passed on, not the nominal 10 ms, because a sleep may last longer.
      // This keeps the engine's time in step with what the device records.
      Engine::Get().Frame(std::chrono::duration<float>(now - last).count());
      last = now;
    }
  }
  // Ends the device session and reads what it wrote.
  Wave Finish() {
    // The session has to be closed before the file is read, so that everything is written out and
    // the header holds its final sizes. To play anything after this, a test must call Open again.
    AudioSystem::Shutdown();
    Wave w = ReadWave(WavePath());
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100);
    return w;
  }
  // The clip may be null, as for a source that only plays one-shots.
  AudioSource* MakeSource(const char* name, std::shared_ptr<AudioClip> clip, Vec3 at = {}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* src = go->AddComponent<AudioSource>();
    src->clip = std::move(clip);
    return src;
  }
  void MakeListener() { GameObject::Create("ears")->AddComponent<AudioListener>(); }
};

TEST_F(AudioTest, PlayingSourceWritesSound) {
  MakeListener();
  AudioSource* src = MakeSource("horn", AudioClip::Tone("horn", 440, 1.f, 0.5f));
  src->loop = true;
  EXPECT_FALSE(src->isPlaying());
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  RunFor(0.4);
  EXPECT_GT(src->time(), 0.15f);
  EXPECT_TRUE(src->isPlaying());
  const Wave w = Finish();
  // 0.3 s is 13230 frames out of a run of 0.4 s; the rest is room for the device to start up.
  ASSERT_GT(w.frames(), size_t(0.3 * 44100)) << "the session wrote too little";
  EXPECT_GT(w.Peak(), 0.2f);
  const double start = w.FirstAbove(0.01f);
  ASSERT_GE(start, 0.0);
  // A sine of amplitude 0.5 has an RMS of about 0.35, so 0.1 leaves ample room for the gain of
  // each side.
  EXPECT_GT(w.Rms(start, start + 0.2, 0), 0.1) << "a flat source sounds on both sides";
  EXPECT_GT(w.Rms(start, start + 0.2, 1), 0.1);
  EXPECT_FALSE(src->isPlaying()) << "a closed device plays nothing";
}

TEST_F(AudioTest, ShortClipEndsAndStopSilences) {
  MakeListener();
  AudioSource* blip = MakeSource("blip", AudioClip::Tone("blip", 440, 0.1f));
  // The clip lasts 0.1 s and the run 0.35 s, so it is long over when checked. The time of a clip
  // that has ended reads 0 again, not its length.
  blip->Play();
  RunFor(0.35);
  EXPECT_FALSE(blip->isPlaying()) << "a clip without loop ends by itself";
  EXPECT_EQ(blip->time(), 0.f);

  AudioSource* hum = MakeSource("hum", AudioClip::Tone("hum", 220, 1.f));
  hum->loop = true;
  hum->Play();
  RunFor(0.1);
  hum->Stop();
  EXPECT_FALSE(hum->isPlaying());
  RunFor(0.4);
  const Wave w = Finish();
  EXPECT_GT(w.Peak(), 0.1f);
  // The gap after the blip is only about 0.25 s, short of the 0.3 asked for, so it is the 0.4 s
  // after Stop that has to supply the silence.
  EXPECT_GT(w.LongestSilence(), 0.3) << "Stop must silence the looping source";
}

TEST_F(AudioTest, ThreeDSourceIsPlacedAndFadesWithDistance) {
  // Our world is +X right, +Z forward. The listener looks along +Z; a source to its right must
  // be louder in the right channel, and ten times the minimum distance away ten times quieter.
  struct Case {
    const char* what;
    Vec3 at;
    int louder;  // channel that must be louder, -1: none
  };
  const Case cases[] = {{"right", {3, 0, 0}, 1}, {"left", {-3, 0, 0}, 0}};
  for (const Case& c : cases) {
    // The first round uses the device SetUp opened; Finish closed it, so the next round opens a
    // new session.
    if (!AudioSystem::deviceOpen()) Open();
    MakeListener();
    AudioSource* src = MakeSource(c.what, AudioClip::Tone(c.what, 440, 1.f, 0.5f), c.at);
    src->spatialBlend = 1.f;
    src->loop = true;
    src->Play();
    RunFor(0.3);
    const Wave w = Finish();
    const double start = w.FirstAbove(0.005f);
    ASSERT_GE(start, 0.0) << c.what;
    const double l = w.Rms(start, start + 0.15, 0), r = w.Rms(start, start + 0.15, 1);
    if (c.louder == 1) EXPECT_GT(r, 1.5 * l) << c.what;
    else EXPECT_GT(l, 1.5 * r) << c.what;
    // Clears away this round's listener and source, as the next round makes its own.
    Engine::Reset();
  }

  double level[2];
  const float distance[2] = {1.f, 10.f};
  for (int i = 0; i < 2; ++i) {
    Open();
    MakeListener();
    // Straight ahead, so neither side is favoured and the two channels can simply be added for the
    // level.
    AudioSource* src = MakeSource("ahead", AudioClip::Tone("ahead", 440, 1.f, 0.5f), {0, 0, distance[i]});
    src->spatialBlend = 1.f;
    src->minDistance = 1.f;
    // Far beyond both distances, so the upper limit plays no part in the result.
    src->maxDistance = 500.f;
    src->loop = true;
    src->Play();
    RunFor(0.3);
    const Wave w = Finish();
    // A lower threshold than for the near sources above, because the sound at distance 10 arrives
    // at a tenth of the level.
    const double start = w.FirstAbove(0.001f);
    ASSERT_GE(start, 0.0);
    // The first 0.02 s are left out so that the onset does not count towards the level.
    level[i] = w.Rms(start + 0.02, start + 0.15, 0) + w.Rms(start + 0.02, start + 0.15, 1);
    Engine::Reset();
  }
  // The level falls as minDistance over distance: 1 / 1 for the first source and 1 / 10 for the
  // second, a ratio of 0.1.
  EXPECT_NEAR(level[1] / level[0], 0.1, 0.03) << "minDistance / distance";
}

// A voice is given only what changed since the last frame, and nothing about its place while it
// is silent: every change must still reach the device, the ones made while it was silent included.
TEST_F(AudioTest, ChangesBetweenFramesReachTheVoice) {
  MakeListener();
  AudioSource* src = MakeSource("hum", AudioClip::Tone("hum", 440, 1.f, 0.5f), {3, 0, 0});
  src->spatialBlend = 1.f;
  src->loop = true;
  src->Play();
  // Five phases of equal length, numbered 0 to 4 by the rms helper below. A phase added or removed
  // here shifts the numbers used in the checks.
  constexpr double kPhase = 0.4;
  RunFor(kPhase);  // on the right
  src->volume = 0.f;
  RunFor(kPhase);  // silent, and moved left while silent
  src->transform()->SetPosition({-3, 0, 0});
  RunFor(kPhase);
  src->volume = 1.f;
  RunFor(kPhase);  // on the left
  src->spatialBlend = 0.f;
  RunFor(kPhase);  // flat: both sides alike
  // A looping voice answers from what it was told; pausing and stopping must still show.
  EXPECT_TRUE(src->isPlaying());
  // No frame runs between these calls, so each change has to show in isPlaying at once.
  src->Pause();
  EXPECT_FALSE(src->isPlaying());
  src->UnPause();
  EXPECT_TRUE(src->isPlaying());
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  const Wave w = Finish();
  const double start = w.FirstAbove(0.005f);
  ASSERT_GE(start, 0.0);
  // The middle of each phase, clear of the driver's buffering at its edges.
  auto rms = [&](int phase, int ch) {
    // Cuts 0.1 s from both ends of a phase. Phase 2, for example, is measured from start + 0.9 to
    // start + 1.1.
    const double from = start + kPhase * phase + 0.1;
    return w.Rms(from, from + kPhase - 0.2, ch);
  };
  EXPECT_GT(rms(0, 1), 1.5 * rms(0, 0)) << "right";
  EXPECT_LT(rms(1, 0) + rms(1, 1), 0.01) << "volume 0";
  EXPECT_LT(rms(2, 0) + rms(2, 1), 0.01) << "moved while silent";
  EXPECT_GT(rms(3, 0), 1.5 * rms(3, 1)) << "heard again where it went while silent";
  EXPECT_NEAR(rms(4, 0) / rms(4, 1), 1.0, 0.1) << "flat";
}

TEST_F(AudioTest, PausedListenerWritesSilence) {
  MakeListener();
  // Set before Play, so neither the looping source nor the one-shot may let out even a first
  // moment of sound.
  AudioListener::pause = true;
  AudioSource* src = MakeSource("radio", AudioClip::Tone("radio", 440, 1.f, 0.5f));
  src->loop = true;
  src->Play();
  src->PlayOneShot(AudioClip::Tone("click", 880, 0.2f, 0.5f));
  RunFor(0.4);
  EXPECT_TRUE(src->isPlaying()) << "a source held by the listener still counts as playing";
  const Wave w = Finish();
  // Has to come before the peak check: an empty recording also has a peak of 0 and would pass for
  // silence.
  ASSERT_GT(w.frames(), size_t(0.3 * 44100));
  EXPECT_LT(w.Peak(), 1e-4f);
}

TEST_F(AudioTest, ListenerPauseHoldsSourcesWhereTheyAreAndResumes) {
  MakeListener();
  // Two seconds without a loop, longer than all the runs below together, so the clip cannot end by
  // itself and be mistaken for a paused one.
  AudioSource* src = MakeSource("radio", AudioClip::Tone("radio", 440, 2.f, 0.5f));
  src->Play();
  RunFor(0.3);
  AudioListener::pause = true;
  // Gives the pause a few frames to reach the voice before the clock is read. Without it the clip
  // could still move on after the reading, and the exact comparison below would fail.
  RunFor(0.05);
  const float held = src->time();
  RunFor(0.5);
  EXPECT_EQ(src->time(), held) << "the listener's pause must stop the clip's clock";
  AudioListener::pause = false;
  RunFor(0.3);
  EXPECT_GT(src->time(), held + 0.15f);
  const Wave w = Finish();
  // The pause lasts 0.55 s; asking for 0.35 leaves room for sound still in the buffers.
  EXPECT_GT(w.LongestSilence(), 0.35);
  const double start = w.FirstAbove(0.01f);
  ASSERT_GE(start, 0.0);
  EXPECT_GT(w.Rms(start, start + 0.2, 0), 0.1);
  // The end of the session sounds again (allowing for the driver's buffering).
  const double end = double(w.frames()) / w.rate;
  EXPECT_GT(w.Peak(end - 0.25, end), 0.2f) << "unpausing must resume";
}

TEST_F(AudioTest, OneShotsOverlap) {
  MakeListener();
  // A steady level makes the sum of two voices plain to see.
  auto dc = AudioClip::Create("dc", std::vector<float>(size_t(0.6 * 44100), 0.25f), 1, 44100);
  ASSERT_TRUE(dc);
  AudioSource* src = MakeSource("crash", nullptr);
  src->PlayOneShot(dc, 1.f);
  RunFor(0.2);
  // The first one-shot still has about 0.4 s to run here, and that is the stretch where the two
  // add up.
  src->PlayOneShot(dc, 1.f);
  EXPECT_EQ(AudioSystem::oneShotCount(src), 2) << "the second one-shot must not cut the first";
  RunFor(0.9);
  EXPECT_EQ(AudioSystem::oneShotCount(src), 0) << "one-shots end by themselves";
  const Wave w = Finish();
  const double start = w.FirstAbove(0.01f);
  ASSERT_GE(start, 0.0);
  // Measured before the second one-shot begins at about 0.2 s, so this is the level of one voice.
  // Comparing the overall peak with it cancels whatever gain the mixer applies to both.
  const float single = w.Peak(start + 0.05, start + 0.1);
  ASSERT_GT(single, 0.05f);
  EXPECT_NEAR(w.Peak() / single, 2.f, 0.2f);

  // Without a clip: a warning, nothing else.
  src->PlayOneShot(nullptr);
  EXPECT_TRUE(LogContains("without a clip"));
}

TEST_F(AudioTest, MissingDeviceLeavesTheGameSilentWithOneLogLine) {
  // SetUp has already opened the wave driver, so it must be closed before Install will try the
  // device named here. The log is emptied next, so that only the lines from these installs are
  // counted.
  AudioSystem::Shutdown();
  TakeLogLines();
  setenv("TRUCK_AUDIO_DEVICE", "No Such Output", 1);
  AudioSystem::Install();
  AudioSystem::Install();  // a second install does not try (and complain) again
  // Removed before the first check, so that no failure can leave the setting behind for later
  // tests.
  unsetenv("TRUCK_AUDIO_DEVICE");
  EXPECT_FALSE(AudioSystem::deviceOpen());
  MakeListener();
  AudioSource* src = MakeSource("horn", AudioClip::Tone("horn", 440, 0.5f));
  src->Play();
  src->PlayOneShot(src->clip);
  src->SetTime(0.2f);
  // With no device there is no real clock to follow, so fixed steps do.
  for (int i = 0; i < 10; ++i) Engine::Get().Frame(1.f / 60);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.f);
  int silentLines = 0;
  // The comparison counts as 1 for a matching line and 0 otherwise.
  for (const std::string& l : TakeLogLines()) silentLines += l.find("runs silent") != std::string::npos;
  EXPECT_EQ(silentLines, 1);
}

// ---- clips -------------------------------------------------------------------------------------

void WriteWav16(const fs::path& p, int channels, int rate, const std::vector<int16_t>& s) {
  std::ofstream o(p, std::ios::binary);
  auto u32 = [&](uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = uint32_t(s.size() * 2);
  o << "RIFF";
  // The file size leaves out the first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data chunk's header make 36, and the samples come on top.
  u32(36 + bytes);
  o << "WAVEfmt ";
  // The fmt body is 16 bytes long, and the 1 after it marks plain PCM.
  u32(16);
  u16(1);
  u16(uint16_t(channels));
  u32(uint32_t(rate));
  // Bytes per second, then bytes per frame: stereo at 22050 Hz gives 88200 and 4.
  u32(uint32_t(rate * channels * 2));
  u16(uint16_t(channels * 2));
  u16(16);
  o << "data";
  u32(bytes);
  o.write(reinterpret_cast<const char*>(s.data()), std::streamsize(bytes));
}

class ClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SetLogEcho(false);
    TakeLogLines();
    // Clips are kept by name, and two tests write different sounds to the same beep.wav. Without
    // clearing, the later one could be given the earlier one's clip.
    AudioClip::ClearCache();
    Resources::SetDataDir((TempDir() / "data").string());
  }
  void TearDown() override { AudioClip::ClearCache(); }
};

TEST_F(ClipTest, WavFilesLoadByNameOnce) {
  // Six values in two channels make three frames. 16384 / 32768 is 0.5, and 32767 falls short of 1
  // by about 0.00003, inside the tolerance below.
  WriteWav16(TempDir() / "data/sounds/beep.wav", 2, 22050, {16384, -16384, 32767, -32768, 0, 8192});
  auto clip = AudioClip::Load("sounds/beep");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 22050);
  EXPECT_EQ(clip->samples(), 3);
  EXPECT_NEAR(clip->length(), 3.f / 22050, 1e-7);
  const std::vector<float> want = {0.5f, -0.5f, 1.f, -1.f, 0.f, 0.25f};
  ASSERT_EQ(clip->data().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(clip->data()[i], want[i], 1e-4) << i;
  // The pointers are compared, so the second call must return the very same clip and not an equal
  // one.
  EXPECT_EQ(AudioClip::Load("sounds/beep"), clip) << "a file is read once";
  EXPECT_EQ(AudioClip::Load("sounds/beep.wav")->samples(), 3);
}

TEST_F(ClipTest, BadSoundsAreRefusedWithAReason) {
  // The RIFF and WAVE marks are in their places, so the file gets past a check of the header and
  // has to be refused for what follows.
  std::ofstream(TempDir() / "data/sounds/broken.wav") << "RIFF....WAVEnot really";
  struct Case {
    const char* name;
    const char* logged;
  } cases[] = {
      {"sounds/broken", "broken.wav"},
      {"sounds/nothere", "no sound named \"sounds/nothere\""},
      {"../../etc/passwd", "no sound named"},
      {"", "no sound named"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so a match can only come from this load.
    TakeLogLines();
    EXPECT_FALSE(AudioClip::Load(c.name)) << c.name;
    EXPECT_TRUE(LogContains(c.logged)) << c.name;
  }
  struct Made {
    const char* what;
    size_t n;
    // Three samples in two channels are one and a half frames.
    int channels, rate;
  } made[] = {{"three channels", 6, 3, 44100}, {"no rate", 4, 1, 0}, {"half a frame", 3, 2, 44100}};
  for (const Made& m : made) EXPECT_FALSE(AudioClip::Create(m.what, std::vector<float>(m.n), m.channels, m.rate)) << m.what;
  auto nan = AudioClip::Create("nan", {NAN, 0.5f, INFINITY}, 1, 8000);
  ASSERT_TRUE(nan);
  // Values that are not finite become 0, and the clip is still made.
  EXPECT_EQ(nan->data()[0], 0.f);
  EXPECT_EQ(nan->data()[2], 0.f);
}

// The game's sounds are Ogg Vorbis: one of the generator's engine loops reads back as the second of
// mono sound it was made as, and an OGG wins over a WAV of the same name. A cut or false OGG is
// refused with its file named.
TEST_F(ClipTest, OggFilesLoadAndDamagedOnesAreRefused) {
  // The source path is relative to the working folder, while Load now looks in the temporary data
  // folder, hence the copy.
  fs::copy_file("data/sounds/engine_mid_on.ogg", TempDir() / "data/sounds/loop.ogg", fs::copy_options::overwrite_existing);
  // Two samples at 8000 Hz, so the rate and length checked below show which of the two files was
  // read.
  WriteWav16(TempDir() / "data/sounds/loop.wav", 1, 8000, {1000, 2000});
  auto clip = AudioClip::Load("sounds/loop");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 22050);
  EXPECT_EQ(clip->samples(), 22050);
  double sq = 0;
  for (float x : clip->data()) sq += double(x) * x;
  EXPECT_GT(std::sqrt(sq / clip->data().size()), 0.05) << "the loop is not silent";

  std::string bytes;
  {
    std::ifstream in("data/sounds/engine_mid_on.ogg", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ofstream(TempDir() / "data/sounds/cut.ogg", std::ios::binary) << bytes.substr(0, 300);
  std::ofstream(TempDir() / "data/sounds/false.ogg", std::ios::binary) << "OggS but nothing more";
  for (const char* name : {"sounds/cut", "sounds/false"}) {
    TakeLogLines();
    EXPECT_FALSE(AudioClip::Load(name)) << name;
    // Dropping the 7 characters of "sounds/" leaves the bare file name, such as cut.ogg.
    EXPECT_TRUE(LogContains(std::string(name).substr(7) + ".ogg")) << name;
  }
}

TEST_F(ClipTest, GeneratorsMakeTheSoundTheyName) {
  auto tone = AudioClip::Tone("t", 1000, 0.5f, 0.5f, 8000);
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->samples(), 4000);
  float peak = 0;
  int crossings = 0;
  for (size_t i = 1; i < tone->data().size(); ++i) {
    peak = std::max(peak, std::fabs(tone->data()[i]));
    // Counts changes of sign; a sample of exactly 0 counts as positive, so a crossing that lands
    // on 0 is counted once.
    crossings += (tone->data()[i - 1] < 0) != (tone->data()[i] < 0);
  }
  EXPECT_NEAR(peak, 0.5f, 1e-3);
  EXPECT_NEAR(crossings, 1000, 4) << "1000 Hz for half a second crosses zero 1000 times";

  auto a = AudioClip::Noise("n", 0.1f, 0.3f, 7), b = AudioClip::Noise("n", 0.1f, 0.3f, 7);
  EXPECT_EQ(a->data(), b->data()) << "same seed, same noise";
  EXPECT_NE(a->data(), AudioClip::Noise("n", 0.1f, 0.3f, 8)->data());
  double mean = 0, sq = 0;
  for (float s : a->data()) {
    EXPECT_LE(std::fabs(s), 0.3f);
    mean += s;
    sq += double(s) * s;
  }
  mean /= double(a->data().size());
  EXPECT_NEAR(mean, 0.0, 0.02);
  EXPECT_GT(std::sqrt(sq / double(a->data().size())), 0.1) << "noise, not silence";

  // A sweep from 100 to 1900 Hz averages 1000 Hz: the same crossing count as the tone.
  auto sweep = AudioClip::Sweep("s", 100, 1900, 0.5f, 0.5f, 8000);
  int sc = 0;
  for (size_t i = 1; i < sweep->data().size(); ++i) sc += (sweep->data()[i - 1] < 0) != (sweep->data()[i] < 0);
  // 1000 Hz on average over half a second is 500 cycles with two crossings each.
  EXPECT_NEAR(sc, 1000, 10);
}

TEST_F(ClipTest, ClipFieldsSurviveFilesAndCopies) {
  WriteWav16(TempDir() / "data/sounds/beep.wav", 1, 8000, {1000, 2000});
  auto made = AudioClip::Tone("gen/engine", 100, 0.1f);
  AudioClip::Register(made);
  auto unnamed = AudioClip::Tone("scratch", 300, 0.1f);  // made in code, never registered

  using C = Codec<std::shared_ptr<AudioClip>>;
  SaveContext save;
  // A registered clip is saved as its plain name; the unnamed one goes through the live form in
  // the table below.
  EXPECT_EQ(C::Save(made, save), json("gen/engine"));
  EXPECT_EQ(C::Save(nullptr, save), json(nullptr));

  struct Case {
    const char* what;
    json j;
    std::shared_ptr<AudioClip> want;
    bool error;
  } cases[] = {
      {"registered name", "gen/engine", made, false},
      {"file", "sounds/beep", AudioClip::Load("sounds/beep"), false},
      {"live copy", C::Save(unnamed, save), unnamed, false},
      {"null", nullptr, nullptr, false},
      {"missing", "sounds/none", nullptr, true},
      {"gone", json{{"live", 999999}}, nullptr, true},
      {"number", 5, nullptr, true},
  };
  for (const Case& c : cases) {
    LoadContext ctx;
    // Starts out holding a clip, so a null or failed load must clear the field; one that left it
    // untouched would show up here.
    std::shared_ptr<AudioClip> v = made;
    C::Load(v, c.j, ctx);
    EXPECT_EQ(v, c.want) << c.what;
    EXPECT_EQ(!ctx.errors.empty(), c.error) << c.what;
  }

  // Instantiate copies the clip field, named or not.
  GameObject* go = GameObject::Create("speaker");
  auto* src = go->AddComponent<AudioSource>();
  src->clip = unnamed;
  src->volume = 0.25f;
  GameObject* copy = Instantiate(go);
  ASSERT_TRUE(copy);
  auto* csrc = copy->GetComponent<AudioSource>();
  ASSERT_TRUE(csrc);
  // The copy has to share the same clip object, although this clip has no registered name to be
  // found by.
  EXPECT_EQ(csrc->clip, unnamed);
  EXPECT_EQ(csrc->volume, 0.25f);
}

}  // namespace
}  // namespace eng
