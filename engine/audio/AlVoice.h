#pragma once
// Small helpers shared by the audio files (not for game code).
#include <AL/al.h>

#include "engine/math/Vec3.h"

namespace eng::al {

// Our world is left-handed (+Z forward), OpenAL's right-handed (-Z forward): flip Z going in.
inline void SetVec(ALuint src, ALenum param, const Vec3& v) { alSource3f(src, param, v.x, v.y, -v.z); }

// Sending only what changed (SentState, in AudioSource.h): every AL call takes the context's
// lock, and most sources keep their settings from frame to frame.
inline void SendFloat(ALuint src, ALenum param, float v, bool known, float& sent) {
  if (known && sent == v) return;
  alSourcef(src, param, v);
  sent = v;
}
inline void SendInt(ALuint src, ALenum param, int v, bool known, int& sent) {
  if (known && sent == v) return;
  alSourcei(src, param, v);
  sent = v;
}
inline void SendVec(ALuint src, ALenum param, const Vec3& v, bool known, Vec3& sent) {
  if (known && sent.x == v.x && sent.y == v.y && sent.z == v.z) return;
  SetVec(src, param, v);
  sent = v;
}

// Brings a device voice to the state its owner wants and says whether it is still going:
//  - not wanted: stopped;
//  - wanted but held (paused by its source or by the listener): paused where it is, or left
//    waiting at its start when it never began;
//  - wanted and free to sound: playing (started or resumed).
// A voice that reached its end by itself is no longer going.
inline bool Drive(ALuint src, bool wanted, bool hold) {
  ALint state = AL_INITIAL;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  if (!wanted) {
    if (state == AL_PLAYING || state == AL_PAUSED) alSourceStop(src);
    return false;
  }
  if (state == AL_STOPPED) return false;
  if (hold) {
    if (state == AL_PLAYING) alSourcePause(src);
  } else if (state == AL_PAUSED || state == AL_INITIAL) {
    alSourcePlay(src);
  }
  return true;
}

}  // namespace eng::al
