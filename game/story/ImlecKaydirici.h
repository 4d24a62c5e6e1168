#pragma once
// The sliding hand pointer: slides in a straight line from StartPoint to TargetPoint at `speed`
// world units per second, jumps back to StartPoint once within 0.03 of the target, and again.
// Used by both tutorials and by the stage controller's gear-lever hint.
#include "engine/core/GameObject.h"

class ImlecKaydirici : public eng::Component {
 public:
  eng::Ref<eng::Transform> TargetPoint;
  eng::Ref<eng::Transform> StartPoint;
  float speed = 1.f;

  void Update() override;
};

namespace game::story {
// Copies `tmpl` at the world origin with identity rotation and points its slide from `start` to
// `end`. The caller parents, scales and places it.
eng::GameObject* MakePointer(eng::GameObject* tmpl, eng::Transform* start, eng::Transform* end);
}  // namespace game::story
