#pragma once
// Global look of the scene: linear fog and the ambient light. Reset and read from the scene's
// settings each time a scene loads:
//   "fog": {"enabled": true, "color": [r,g,b], "start": 10, "end": 300, "mode": "linear"}
//   "ambient": [r, g, b]
//   "sky": {"overcast": 0.4, "exposure": 1.1}
//   "heightFog": {"base": -6, "thickness": 8, "strength": 0.6}
// The sky's horizon is the fog colour, so far ground melts into the sky; the zenith, the ground
// light and the sun's haze follow from it, the sun's height and the overcast.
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
  // 0 clear .. 1 heavy rain cloud: greys the sky, hides the sun's disc and lowers the contrast.
  static inline float overcast = 0.f;
  // Rain falling now (0..1, the game's weather sets it): adds to the overcast and wets the ground.
  static inline float rain = 0.f;
  // Snow on this stretch (0..1): greys the sky and the fog as rain does, but leaves the ground dry,
  // and its flakes drift round the camera. The live snow covers keep it
  // (game/ground/weather/CoverAPI), so a scene load leaves it be.
  static inline float snow = 0.f;
  // Scale on the light before the filmic tone curve.
  static inline float exposure = 1.f;
  // Valley fog: thicker below base + thickness (world y, metres); strength 0 turns it off.
  static inline float heightFogBase = 0.f;
  static inline float heightFogThickness = 0.f;
  static inline float heightFogStrength = 0.f;

  static void Reset();
};

}  // namespace eng
