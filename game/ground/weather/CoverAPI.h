#pragma once
// Snow cover on an object whose material uses the "Snow" shader: with autoStart the cover grows
// from 0 to 20 ("_SnowAmount") over coverTime seconds, once, from the moment the object starts.
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"

class CoverAPI : public eng::Component {
 public:
  float coverTime = 5.f;      // seconds to full cover
  bool autoStart = false;     // scene: start covering when the object starts
  bool startCover = false;    // covering
  float currentCover = 0.f;   // the amount last computed (0..20)
  float t = 0.f;              // progress 0..1

  // The snow amount the shader reads at full cover.
  static constexpr float kFullCover = 20.f;

  // While any cover is live the renderer greys the sky as for snowfall.
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  // The renderer material's "_SnowAmount".
  void SetSnow(float value);
  // The renderer material's "_SnowColor" (for scene events; nothing in the game calls it).
  void SetColor(eng::Color color);
};
