#pragma once
// A free path camera: flies its object along the Catmull-Rom curve through `Path` at `speed`
// (fraction of the curve per second) and looks at `LookAtTarget`, or 0.01 of the path ahead.
// `percent` is neither limited nor wrapped: past 1 the last segment's curve continues.
#include <vector>

#include "engine/core/GameObject.h"

class CamCast : public eng::Component {
 public:
  std::vector<eng::Ref<eng::Transform>> Path;  // at least two points
  float speed = 0.1f;                          // 1/s
  float percent = 0.f;
  eng::Ref<eng::Transform> LookAtTarget;

  void Update() override;

 private:
  bool warned_ = false;
};
