#pragma once
// Snow falling on a stage: while this object is live (its stage's group is the one shown), the
// renderer draws flakes drifting round the camera at `strength`. A scene load clears the weather,
// so it is said again every frame rather than once.
#include "engine/core/GameObject.h"

class SnowFall : public eng::Component {
 public:
  float strength = 1.f;  // 0 none .. 1 a steady fall

  void Update() override;
  void OnDisable() override;
};
