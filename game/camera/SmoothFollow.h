#pragma once
// Follow camera: after all per-frame work it trails `target` at `distance` metres behind (along
// the target's yaw) and `height` metres above, easing its yaw and height, and looks at the target.
#include "engine/core/GameObject.h"

class SmoothFollow : public eng::Component {
 public:
  eng::Ref<eng::Transform> target;  // "CamFollower" at start
  float distance = 10.f;            // metres, horizontal
  float height = 5.f;               // metres above the target
  float rotationDamping = 3.f;      // 1/s
  float heightDamping = 2.f;        // 1/s

  void Start() override;
  void LateUpdate() override;
};
