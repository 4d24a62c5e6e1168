#pragma once
// Keeps a control clear of the screen's unsafe margins (Screen::safeInsets: a phone's notch,
// rounded corners, gesture bar). On an object whose anchors sit on a screen edge it moves the
// control in by that edge's margin (in canvas units); a rect stretched between two edges is
// inset at both ends. The scene's own position is the one with no margins.
#include "engine/core/Component.h"
#include "engine/math/Vec2.h"

namespace eng {

class SafeArea : public Component {
 public:
  void Start() override;
  void Update() override;

 private:
  bool taken_ = false;
  Vec2 basePosition_, baseSize_;
};

}  // namespace eng

namespace eng::ui {
using eng::SafeArea;
}  // namespace eng::ui
