#pragma once
// Clipping: children of an object with RectMask2D (or Mask) draw and take the pointer only inside
// its rect. Both clip to the rect's screen-aligned bounds (a scissor box); Mask does not use the
// image's shape. showMaskGraphic false hides the mask object's own graphic.
#include "engine/core/Component.h"

namespace eng {

class RectMask2D : public Component {};

class Mask : public Component {
 public:
  bool showMaskGraphic = true;
};

}  // namespace eng

// Also reachable as eng::ui::Name.
namespace eng::ui {
using eng::Mask;
using eng::RectMask2D;
}  // namespace eng::ui
