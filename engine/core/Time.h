#pragma once
// Frame time. Read these anywhere; the engine writes them. Inside FixedUpdate, deltaTime reads the
// fixed step, as game code expects.
namespace eng {

struct Time {
  static inline float deltaTime = 0.f;          // scaled seconds of this frame (fixed step inside FixedUpdate)
  static inline float unscaledDeltaTime = 0.f;  // real seconds of this frame
  static inline double time = 0.0;              // scaled seconds since start
  static inline double unscaledTime = 0.0;      // real seconds since start
  static inline double fixedTime = 0.0;         // scaled seconds of fixed steps run
  static inline float fixedDeltaTime = 0.02f;   // fixed step length, settable
  static inline float timeScale = 1.f;          // 0 pauses scaled time and fixed steps
  static inline float maximumDeltaTime = 1.f / 3.f;  // a long frame runs at most this much game time
  static inline int frameCount = 0;
  static inline bool inFixedTimeStep = false;

  static void Reset() {
    deltaTime = unscaledDeltaTime = 0.f;
    time = unscaledTime = fixedTime = 0.0;
    fixedDeltaTime = 0.02f;
    timeScale = 1.f;
    maximumDeltaTime = 1.f / 3.f;
    frameCount = 0;
    inFixedTimeStep = false;
  }
};

}  // namespace eng
