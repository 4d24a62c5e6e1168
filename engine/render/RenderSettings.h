#pragma once
// Global look of the scene: linear fog and the ambient light. Reset and read from the scene's
// settings each time a scene loads:
//   "fog": {"enabled": true, "color": [r,g,b], "start": 10, "end": 300, "mode": "linear"}
//   "ambient": [r, g, b]
#include "engine/math/Color.h"

namespace eng {

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct RenderSettings {
  static inline bool fog = false;
  static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.f};
  static inline FogMode fogMode = FogMode::Linear;
  // Linear fog: none up to start, full fog colour at end (metres from the camera along its view).
  static inline float fogStartDistance = 0.f;
  static inline float fogEndDistance = 300.f;
  static inline float fogDensity = 0.01f;  // exponential modes
  static inline Color ambientLight{0.21f, 0.23f, 0.26f, 1.f};

  static void Reset();
};

}  // namespace eng
