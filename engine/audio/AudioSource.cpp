/*
 * Drives one OpenAL voice per source, made at the first Play and given back when the source is
 * disabled. Play binds the clip and starts it; after that Sync, called once a frame, works out the
 * velocity, pushes changed settings through ApplyTo and lets Drive match the voice to active_ and
 * the pause flags. One-shots sound on AudioSystem's shared voices but take their settings from
 * ApplyTo too. A voice number is used only while its generation matches the open device's.
 */
#include "engine/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AlVoice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace eng {

ENG_REGISTER(AudioSource) {
  r.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .field("dopplerLevel", &AudioSource::dopplerLevel)
      .op("Play", &AudioSource::Play)
      .op("Stop", &AudioSource::Stop)
      .op("Pause", &AudioSource::Pause)
      .op("UnPause", &AudioSource::UnPause);
}

namespace {
// A teleported object would otherwise scream through the Doppler shift.
constexpr float kMaxDopplerSpeed = 100.f;  // m/s

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

// One-shots go first, because the pool matches them by this object's address, which a later source
// could be given.
AudioSource::~AudioSource() {
  AudioSystem::StopOneShots(this);
  AudioSystem::RemoveSource(this);
  ReleaseVoice();
}

void AudioSource::OnEnable() {
  AudioSystem::AddSource(this);
  // The object may have been moved while disabled; measuring speed from the old position would
  // give a false Doppler jump on the first Sync.
  hasPosition_ = false;
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
  AudioSystem::RemoveSource(this);
  ReleaseVoice();
}

bool AudioSource::EnsureVoice() {
  if (!AudioSystem::deviceOpen()) return false;
  // A voice from an earlier device generation is not reused; a fresh one is made and its number
  // overwritten.
  if (voice_ && voiceGeneration_ == AudioSystem::generation()) return true;
  alGetError();
  ALuint v = 0;
  alGenSources(1, &v);
  if (alGetError() != AL_NO_ERROR) {
    static bool warned = false;
    if (!warned) Debug::LogWarning("audio: out of device voices; some sources stay silent");
    warned = true;
    return false;
  }
  voice_ = v;
  voiceGeneration_ = AudioSystem::generation();
  boundClip_ = nullptr;
  // A new voice holds OpenAL's defaults, so the record is cleared and ApplyTo sends its settings
  // without comparing.
  sent_ = {};
  return true;
}

void AudioSource::ReleaseVoice() {
  if (voice_ && voiceGeneration_ == AudioSystem::generation() && AudioSystem::deviceOpen()) {
    // The voice is deleted before playingClip_ lets go below: dropping the last hold on a clip
    // deletes its buffer, and OpenAL refuses that while a voice still uses it.
    alSourceStop(voice_);
    alDeleteSources(1, &voice_);
  }
  voice_ = 0;
  sent_ = {};
  boundClip_ = nullptr;
  playingClip_.reset();
  active_ = false;
}

void AudioSource::Drive() {
  // Feeding active_ in and storing the answer is how a clip that ran out is noticed: a stopped
  // voice returns false.
  active_ = al::Drive(voice_, active_, userPaused_ || AudioListener::pause);
}

void AudioSource::Play() {
  if (!clip || !EnsureVoice()) return;
  // OpenAL does not accept a new buffer on a playing or paused voice, so it is stopped before the
  // binding below.
  alSourceStop(voice_);
  if (boundClip_ != clip.get()) {
    const ALuint buffer = clip->buffer();
    if (!buffer) return;
    alSourcei(voice_, AL_BUFFER, ALint(buffer));
    boundClip_ = clip.get();
    // Assigned after the new buffer is bound, so the previous clip can be destroyed here without
    // its buffer still being in use.
    playingClip_ = clip;
  }
  ApplyTo(voice_, 1.f, sent_);
  // known can be true even for a new voice: the record starts at 0, which is AL_FALSE, and a new
  // OpenAL source does not loop.
  al::SendInt(voice_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE, true, sent_.looping);
  // Rewinding puts the voice in the initial state. Left stopped, it would look finished to
  // al::Drive, which would refuse to start it.
  alSourceRewind(voice_);
  active_ = true;
  userPaused_ = false;
  Drive();
}

// Clearing userPaused_ means one-shots played after a Stop are not held by an earlier Pause.
void AudioSource::Stop() {
  active_ = false;
  userPaused_ = false;
  if (voice_ && voiceGeneration_ == AudioSystem::generation() && AudioSystem::deviceOpen())
    alSourceStop(voice_);
  AudioSystem::StopOneShots(this);
}

void AudioSource::Pause() {
  // Set even when no clip is playing, so that one-shots started later wait as well until UnPause,
  // Play or Stop.
  userPaused_ = true;
  if (active_) Drive();
  AudioSystem::RefreshOneShots(this);
}

void AudioSource::UnPause() {
  userPaused_ = false;
  if (active_) Drive();
  AudioSystem::RefreshOneShots(this);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (!oneShot) {
    Debug::LogWarning("audio: PlayOneShot on \"", name(), "\" without a clip");
    return;
  }
  AudioSystem::PlayOneShot(this, oneShot, Finite(volumeScale, 0.f));
}

bool AudioSource::isPlaying() {
  if (!active_ || !voice_ || voiceGeneration_ != AudioSystem::generation()) return false;
  // A looping voice never ends by itself: only our own calls start or stop it, and they keep
  // active_. (A device that drops it is noticed by the next frame's Sync.) The engine bank asks
  // this of each of its loops every frame.
  if (sent_.known && sent_.looping == AL_TRUE) return !userPaused_;
  ALint state = AL_STOPPED;
  alGetSourcei(voice_, AL_SOURCE_STATE, &state);
  // Notes the end as soon as somebody asks, without waiting for the next Sync.
  if (state == AL_STOPPED) active_ = false;
  return active_ && !userPaused_;
}

float AudioSource::time() {
  if (!active_ || !voice_ || voiceGeneration_ != AudioSystem::generation()) return 0.f;
  ALfloat t = 0.f;
  alGetSourcef(voice_, AL_SEC_OFFSET, &t);
  return t;
}

void AudioSource::SetTime(float seconds) {
  if (!voice_ || voiceGeneration_ != AudioSystem::generation() || !boundClip_) return;
  // Stays just short of the end, since OpenAL rejects an offset past it: asking for 5 s in a 2 s
  // clip gives 1.9999 s.
  seconds = std::clamp(Finite(seconds, 0.f), 0.f, std::max(0.f, boundClip_->length() - 1e-4f));
  alSourcef(voice_, AL_SEC_OFFSET, seconds);
}

void AudioSource::ApplyTo(uint32_t voice, float volumeScale, al::SentState& sent) const {
  const bool k = sent.known;
  // With volume 3 and volumeScale 0.5 the gain is 0.5, as volume is limited to 1 before scaling.
  const float gain = mute ? 0.f : std::clamp(Finite(volume, 0.f), 0.f, 1.f) * std::max(volumeScale, 0.f);
  al::SendFloat(voice, AL_GAIN, gain, k, sent.gain);
  al::SendFloat(voice, AL_PITCH, std::max(Finite(pitch, 1.f), 0.f), k, sent.pitch);
  if (spatialBlend >= 0.5f) {
    const float ref = std::max(Finite(minDistance, 1.f), 0.01f);
    al::SendInt(voice, AL_SOURCE_RELATIVE, AL_FALSE, k, sent.relative);
    // A silent voice's place cannot be heard: it moves with the source again once it has a gain.
    if (gain > 0.f || !k) {
      al::SendVec(voice, AL_POSITION, hasPosition_ ? position_ : transform()->position(), k, sent.position);
      al::SendVec(voice, AL_VELOCITY, velocity_, k, sent.velocity);
    }
    // A voice that was flat until now has 0 recorded for both distances. ref is at least 0.01, so
    // they always differ and get sent on the switch to 3D. A maxDistance below minDistance is
    // raised to it: 10 and 5 give 10 and 10.
    al::SendFloat(voice, AL_REFERENCE_DISTANCE, ref, k, sent.reference);
    al::SendFloat(voice, AL_MAX_DISTANCE, std::max(Finite(maxDistance, ref), ref), k, sent.maxDistance);
    al::SendFloat(voice, AL_ROLLOFF_FACTOR, 1.f, k, sent.rolloff);
  } else {
    // Flat: glued to the listener, no fading, no Doppler.
    al::SendInt(voice, AL_SOURCE_RELATIVE, AL_TRUE, k, sent.relative);
    al::SendVec(voice, AL_POSITION, Vec3{}, k, sent.position);
    al::SendVec(voice, AL_VELOCITY, Vec3{}, k, sent.velocity);
    al::SendFloat(voice, AL_ROLLOFF_FACTOR, 0.f, k, sent.rolloff);
  }
  sent.known = true;
}

void AudioSource::Sync(const ListenerFrame& listener) {
  const Vec3 p = transform()->position();
  Vec3 v;
  // With no earlier position or no time passed (a frozen game) the source counts as standing
  // still, which also avoids dividing by zero.
  if (hasPosition_ && listener.dt > 0.f) v = (p - position_) / listener.dt;
  // Doppler from relative motion, scaled per source.
  velocity_ = (v - listener.velocity) * std::max(Finite(dopplerLevel, 0.f), 0.f);
  const float speed = velocity_.magnitude();
  // Shortens the vector but keeps its direction: 250 m/s is scaled by 0.4 to 100 m/s.
  if (speed > kMaxDopplerSpeed) velocity_ = velocity_ * (kMaxDopplerSpeed / speed);
  position_ = p;
  hasPosition_ = true;

  if (!voice_ || voiceGeneration_ != AudioSystem::generation()) return;  // never played
  if (clip.get() != boundClip_) {
    // A new clip stops the old one; Play starts the new one.
    alSourceStop(voice_);
    // Unbound before playingClip_ is reset, so the old clip's buffer is free if that was the last
    // hold on it.
    alSourcei(voice_, AL_BUFFER, 0);
    active_ = false;
    boundClip_ = nullptr;
    playingClip_.reset();
  }
  // A stopped or finished voice sounds nothing until Play, which sends everything it needs.
  if (!active_) return;
  ApplyTo(voice_, 1.f, sent_);
  al::SendInt(voice_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE, true, sent_.looping);
  Drive();
}

}  // namespace eng
