/*
 * Moves or shrinks a rect so that it stays inside the screen's safe margins. The layout found at
 * start is kept as a base, and each update works out position and size afresh from that base and
 * the current insets, so margins never add up from frame to frame.
 */
#include "engine/ui/SafeArea.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace eng {

namespace {
// Each hit replaces the last, so the topmost canvas wins, not the nearest.
Canvas* RootCanvas(Transform* t) {
  Canvas* found = nullptr;
  for (; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
  return found;
}
}  // namespace

void SafeArea::Start() {
  auto* rt = dynamic_cast<RectTransform*>(transform());
  if (!rt) return;
  basePosition_ = rt->anchoredPosition.get();
  baseSize_ = rt->sizeDelta;
  taken_ = true;
}

void SafeArea::Update() {
  auto* rt = eng::detail::ComponentAs<RectTransform>(transform());
  Canvas* canvas = rt && taken_ ? RootCanvas(rt) : nullptr;
  if (!canvas) return;
  const float factor = canvas->scaleFactor();
  const float scale = factor > 0.f ? factor : 1.f;
  const Screen::Insets px = Screen::safeInsets();
  const float left = float(px.left) / scale, right = float(px.right) / scale;
  const float top = float(px.top) / scale, bottom = float(px.bottom) / scale;
  Vec2 pos = basePosition_, size = baseSize_;
  // Stretched example: insets 40 and 20 with pivot 0.5 shrink the size by 60 and move the position
  // by 40*0.5 - 20*0.5 = 10, which puts the low edge exactly 40 in. Other anchors, such as 0.5,
  // leave the axis alone.
  auto edge = [](float lo, float hi, float inLo, float inHi, float pivot, float& p, float& s) {
    if (lo == 0.f && hi == 0.f) p += inLo;            // on the low edge
    else if (lo == 1.f && hi == 1.f) p -= inHi;       // on the high edge
    else if (lo == 0.f && hi == 1.f) {                // stretched between both
      s -= inLo + inHi;
      p += inLo * (1.f - pivot) - inHi * pivot;
    }
  };
  edge(rt->anchorMin.x, rt->anchorMax.x, left, right, rt->pivot.x, pos.x, size.x);
  edge(rt->anchorMin.y, rt->anchorMax.y, bottom, top, rt->pivot.y, pos.y, size.y);
  const Vec2 now = rt->anchoredPosition.get();
  if (now.x != pos.x || now.y != pos.y) rt->anchoredPosition = pos;
  if (rt->sizeDelta.x != size.x || rt->sizeDelta.y != size.y) rt->sizeDelta = size;
}

ENG_REGISTER(SafeArea) {}

}  // namespace eng
