/*
 * Works out how many screen pixels one canvas unit covers, and adds canvases to the UI system as
 * they are enabled and removes them as they are disabled. A nested canvas passes the scale
 * question up to its root. A screen-space root asks the enabled CanvasScaler on its own object,
 * which answers from a fixed factor, the dpi or the screen size.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace eng {

int Canvas::ScreenWidth() {
  int w = Screen::width();
  return w > 0 ? w : 1280;
}
int Canvas::ScreenHeight() {
  int h = Screen::height();
  return h > 0 ? h : 720;
}

// Disabled canvases above do not count, so a nested canvas becomes a root once every canvas over
// it is disabled.
bool Canvas::isRootCanvas() const {
  for (Transform* t = transform()->parent(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

float Canvas::scaleFactor() const {
  // The root's render mode and scaler decide for the whole tree; a nested canvas's own are not
  // consulted here.
  if (!isRootCanvas()) {
    for (Transform* t = transform()->parent(); t; t = t->parent())
      if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled() && c->isRootCanvas())
        return c->scaleFactor();
  }
  if (!isScreenSpace()) return 1.f;
  auto* scaler = gameObject()->GetComponent<CanvasScaler>();
  if (!scaler || !scaler->enabled()) return 1.f;
  return scaler->ScaleFor(static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight()));
}

RectTransform* Canvas::rectTransform() const { return eng::detail::ComponentAs<RectTransform>(transform()); }

void Canvas::OnEnable() {
  // A canvas is always a rectangle; an object made in code gets its RectTransform here.
  if (!rectTransform()) gameObject()->AddComponent<RectTransform>();
  UISystem::Install().AddCanvas(this);
}

void Canvas::OnDisable() {
  // Get can return null, and then there is no list to leave.
  if (UISystem* s = UISystem::Get()) s->RemoveCanvas(this);
}

float CanvasScaler::ScaleFor(float w, float h) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor > 0.f ? scaleFactor : 1.f;
    case ScaleMode::ConstantPhysicalSize: {
      float dpi = Screen::dpi();
      // 96 dpi is the 1:1 point, so a 192 dpi screen gives 2; an unknown dpi gives 1.
      return dpi > 0.f ? dpi / 96.f : 1.f;
    }
    case ScaleMode::ScaleWithScreenSize:
      break;
  }
  // Keeps zero out of the divisions and the logarithms below.
  if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f || w <= 0.f || h <= 0.f) return 1.f;
  // A 1280 x 720 screen against 800 x 600 gives sx 1.6 and sy 1.2: Expand returns 1.2, Shrink 1.6,
  // and a match of 0.5 about 1.39.
  float sx = w / referenceResolution.x, sy = h / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return sx < sy ? sx : sy;
    case ScreenMatchMode::Shrink:
      return sx > sy ? sx : sy;
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blend in log space so that 0.5 between a 2x and a 0.5x screen gives 1x, not 1.25x.
  float m = Mathf::Clamp01(matchWidthOrHeight);
  float lw = std::log2(sx), lh = std::log2(sy);
  return std::exp2(lw + (lh - lw) * m);
}

ENG_REGISTER(Canvas) {
  r.field("renderMode", &Canvas::renderMode)
      .field("sortingOrder", &Canvas::sortingOrder)
      .field("worldCamera", &Canvas::worldCamera)
      .field("planeDistance", &Canvas::planeDistance);
}

ENG_REGISTER(CanvasScaler) {
  r.field("uiScaleMode", &CanvasScaler::uiScaleMode)
      .field("scaleFactor", &CanvasScaler::scaleFactor)
      .field("referenceResolution", &CanvasScaler::referenceResolution)
      .field("screenMatchMode", &CanvasScaler::screenMatchMode)
      .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
      .field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

ENG_REGISTER(CanvasGroup) {
  r.field("alpha", &CanvasGroup::alpha)
      .field("interactable", &CanvasGroup::interactable)
      .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

}  // namespace eng
