/*
 * Opens the output device, holds the lists of enabled sources and live clips, and plays one-shots
 * on a fixed pool of voices. Each frame Render places the listener, syncs the sources and then
 * updates the pool. All state sits in one Device object reached through D(). Its generation rises
 * with each successful opening, which is how sources and clips tell that their device numbers have
 * gone stale. Shutdown has to release voices before buffers, and both before the context.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "engine/audio/AlVoice.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace eng {

namespace {

// One-shots play on a shared pool of voices; when all are busy the oldest gives way.
constexpr int kOneShotVoices = 32;

// One voice of the pool. A voice of 0 means the device would not give one, and PlayOneShot passes
// over it. The voice and its sent record outlast each sound, so the next user sends only what
// differs.
struct OneShot {
  ALuint voice = 0;
  al::SentState sent;  // what the voice holds, whoever played on it last
  Ref<AudioSource> owner;
  const AudioSource* ownerPtr = nullptr;  // for matching only, never dereferenced
  std::shared_ptr<AudioClip> clip;        // keeps the buffer alive while it sounds
  float volumeScale = 1.f;
  bool active = false;
  uint64_t started = 0;
};

struct Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool tried = false;
  uint32_t generation = 0;
  std::array<OneShot, kOneShotVoices> oneShots{};
  uint64_t oneShotCounter = 0;
  std::vector<AudioSource*> sources;
  std::vector<AudioClip*> clips;
  Vec3 listenerPosition;
  bool listenerPlaced = false;
};

Device& D() {
  static Device* d = [] {
    auto* x = new Device();  // outlives every component and clip, even at exit
    x->sources.reserve(256);
    x->clips.reserve(256);
    return x;
  }();
  return *d;
}

// Leaves device null on failure, which the other functions take as running silent. tried is set
// first, so a failed attempt is not repeated by each Install; Shutdown clears it.
void Open() {
  Device& d = D();
  d.tried = true;
  const char* name = std::getenv("TRUCK_AUDIO_DEVICE");
  // A variable that is set but empty counts as unset and gives the default device.
  if (name && !*name) name = nullptr;
  d.device = alcOpenDevice(name);
  if (!d.device) {
    Debug::LogWarning("audio: no output device", name ? std::string(" named \"") + name + "\"" : "",
                      "; the game runs silent");
    return;
  }
  d.context = alcCreateContext(d.device, nullptr);
  if (!d.context || !alcMakeContextCurrent(d.context)) {
    Debug::LogWarning("audio: the output device refused a context (ALC error ",
                      int(alcGetError(d.device)), "); the game runs silent");
    if (d.context) alcDestroyContext(d.context);
    alcCloseDevice(d.device);
    d.context = nullptr;
    d.device = nullptr;
    return;
  }
  // Inverse distance, clamped: full volume inside minDistance, minDistance / distance beyond it,
  // and no further fading past maxDistance.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alGetError();
  for (OneShot& o : d.oneShots) {
    o = OneShot{};
    alGenSources(1, &o.voice);
    // Running out of voices is no failure here: the pool simply ends up smaller.
    if (alGetError() != AL_NO_ERROR) o.voice = 0;
  }
  // Starts at 0 and is 1 after the first success, so the 0 that sources and clips begin with never
  // matches an open device.
  ++d.generation;
  d.listenerPlaced = false;
  const char* spec = alcGetString(d.device, ALC_DEVICE_SPECIFIER);
  Debug::Log("audio: output on ", spec ? spec : "the default device");
}

}  // namespace

AudioSystem& AudioSystem::Install() {
  static AudioSystem system;
  Engine::Get().AddSystem(&system);
  if (!D().tried) Open();
  return system;
}

void AudioSystem::Shutdown() {
  Device& d = D();
  d.tried = false;
  if (!d.device) return;
  // The device pointer stays set until the end, because ReleaseVoice and ReleaseBuffer delete
  // nothing once deviceOpen() is false.
  for (AudioSource* s : d.sources) s->ReleaseVoice();
  for (OneShot& o : d.oneShots) {
    if (o.voice) {
      alSourceStop(o.voice);
      alDeleteSources(1, &o.voice);
    }
    o = OneShot{};
  }
  // Comes after the voices, as OpenAL refuses to delete a buffer that is attached to one. Clips
  // whose last holder was a voice have already left this list by themselves.
  for (AudioClip* c : d.clips) c->ReleaseBuffer();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(d.context);
  alcCloseDevice(d.device);
  d.context = nullptr;
  d.device = nullptr;
}

bool AudioSystem::deviceOpen() { return D().device != nullptr; }
uint32_t AudioSystem::generation() { return D().generation; }

void AudioSystem::Render() {
  Device& d = D();
  if (!d.device) return;
  ListenerFrame frame;
  frame.dt = Time::deltaTime;

  // The listener: the first enabled one, else the world origin looking along +Z.
  Vec3 pos, fwd = Vec3::forward(), up = Vec3::up();
  if (AudioListener* l = AudioListener::current()) {
    Transform* t = l->transform();
    pos = t->position();
    fwd = t->forward();
    up = t->up();
  }
  // On the first frame after opening there is no earlier position, so the velocity stays zero
  // instead of counting the distance from the origin as motion.
  if (d.listenerPlaced && frame.dt > 0.f) frame.velocity = (pos - d.listenerPosition) / frame.dt;
  d.listenerPosition = pos;
  d.listenerPlaced = true;
  // OpenAL takes the forward and up vectors as six floats in a row. Both have z flipped, as SetVec
  // does for positions; flipping just one of them would skew the ears.
  const float orientation[6] = {fwd.x, fwd.y, -fwd.z, up.x, up.y, -up.z};
  alListener3f(AL_POSITION, pos.x, pos.y, -pos.z);
  alListenerfv(AL_ORIENTATION, orientation);
  // Doppler is worked out per source from relative motion (see AudioSource), so the listener
  // itself stands still for OpenAL.
  alListener3f(AL_VELOCITY, 0.f, 0.f, 0.f);
  alListenerf(AL_GAIN, std::clamp(AudioListener::volume, 0.f, 1.f));

  // Sync may drop the last hold on a clip, which changes d.clips but not the list walked here.
  for (AudioSource* s : d.sources) s->Sync(frame);

  for (OneShot& o : d.oneShots) {
    if (!o.active) continue;
    AudioSource* owner = o.owner.get();
    // Applied each frame, so a one-shot follows its owner's movement, volume and mute while it
    // sounds. Without an owner the voice keeps its last settings.
    if (owner) owner->ApplyTo(o.voice, o.volumeScale, o.sent);
    o.active = al::Drive(o.voice, true, AudioListener::pause || (owner && owner->userPaused()));
    if (!o.active) {
      o.clip.reset();
      o.owner.reset();
      o.ownerPtr = nullptr;
    }
  }
}

// Uploads the samples of the clips alive at this point, so their first Play finds a buffer ready.
// Empty clips are left out.
void AudioSystem::SceneLoaded(Scene&) {
  Device& d = D();
  if (!d.device) return;
  for (AudioClip* c : d.clips)
    if (c->samples() > 0) c->buffer();
}

void AudioSystem::AddSource(AudioSource* s) {
  auto& v = D().sources;
  // Keeps a source from being listed twice, which would sync it twice a frame; on the second pass
  // it would seem not to have moved.
  if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}
void AudioSystem::RemoveSource(AudioSource* s) {
  auto& v = D().sources;
  v.erase(std::remove(v.begin(), v.end(), s), v.end());
}
void AudioSystem::AddClip(AudioClip* c) { D().clips.push_back(c); }
void AudioSystem::RemoveClip(AudioClip* c) {
  auto& v = D().clips;
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

std::shared_ptr<AudioClip> AudioClip::FindLive(uint64_t id) {
  for (AudioClip* c : D().clips)
    if (c->id() == id) return c->weak_from_this().lock();
  return nullptr;
}

void AudioSystem::PlayOneShot(AudioSource* owner, const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  Device& d = D();
  if (!d.device || !owner || !clip) return;
  const ALuint buffer = clip->buffer();
  if (!buffer) return;
  OneShot* pick = nullptr;
  // Takes the first idle voice; when none is idle, the one with the lowest started number. With 7,
  // 3 and 9 all busy, the voice numbered 3 is cut off.
  for (OneShot& o : d.oneShots) {
    if (!o.voice) continue;
    if (!o.active) {
      pick = &o;
      break;
    }
    if (!pick || o.started < pick->started) pick = &o;
  }
  if (!pick) return;
  // The voice is stopped first because a playing one does not accept a new buffer. The old clip is
  // let go below, after its buffer has been replaced.
  alSourceStop(pick->voice);
  alSourcei(pick->voice, AL_BUFFER, ALint(buffer));
  alSourcei(pick->voice, AL_LOOPING, AL_FALSE);
  pick->owner = Ref<AudioSource>(owner);
  pick->ownerPtr = owner;
  pick->clip = clip;
  pick->volumeScale = volumeScale;
  pick->started = ++d.oneShotCounter;
  owner->ApplyTo(pick->voice, volumeScale, pick->sent);
  // Back to the initial state, since al::Drive takes a stopped voice for a finished one. If the
  // owner or the listener is paused, it waits there until released.
  alSourceRewind(pick->voice);
  pick->active = al::Drive(pick->voice, true, AudioListener::pause || owner->userPaused());
}

// Matches by address without touching the owner, so the source's destructor can call it. With no
// device open the entries are inactive and nothing happens.
void AudioSystem::StopOneShots(const AudioSource* owner) {
  for (OneShot& o : D().oneShots) {
    if (!o.active || o.ownerPtr != owner) continue;
    alSourceStop(o.voice);
    o.active = false;
    o.clip.reset();
    o.owner.reset();
    o.ownerPtr = nullptr;
  }
}

void AudioSystem::RefreshOneShots(const AudioSource* owner) {
  for (OneShot& o : D().oneShots)
    if (o.active && o.ownerPtr == owner)
      o.active = al::Drive(o.voice, true, AudioListener::pause || owner->userPaused());
}

int AudioSystem::oneShotCount(const AudioSource* owner) {
  int n = 0;
  for (OneShot& o : D().oneShots) {
    if (!o.active || o.ownerPtr != owner) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(o.voice, AL_SOURCE_STATE, &state);
    // Asks the device because active is only cleared by a later update: a sound that has just
    // ended is not counted, while a paused or waiting one is.
    n += state != AL_STOPPED;
  }
  return n;
}

}  // namespace eng
