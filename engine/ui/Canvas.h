#pragma once
// Canvas: the root of a tree of UI elements; CanvasScaler: how canvas units map to pixels;
// CanvasGroup: alpha and input flags for a whole subtree.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Vec2.h"

namespace eng {

class Camera;  // engine/render/Camera.h
class CanvasScaler;
class RectTransform;

// Files store the number.
enum class RenderMode : int { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  // Canvases draw in ascending sortingOrder (equal orders: in the order they became active);
  // the last drawn is on top and is the first to receive the pointer.
  int sortingOrder = 0;
  // World-space canvases: the camera that sees them for pointer events (null: the main camera).
  // Screen-space camera canvases are laid out and drawn like overlays on top of the 3D scene.
  Ref<Camera> worldCamera;
  float planeDistance = 100.f;

  // 1 canvas unit = scaleFactor() screen pixels. 1 for world space; from the CanvasScaler on the
  // same object when there is one.
  float scaleFactor() const;
  bool isRootCanvas() const;
  bool isScreenSpace() const { return renderMode != RenderMode::WorldSpace; }
  RectTransform* rectTransform() const;

  // The screen the UI lays out against: Screen's size, 1280 x 720 when nothing has set it.
  static int ScreenWidth();
  static int ScreenHeight();

  void OnEnable() override;
  void OnDisable() override;
};

class CanvasScaler : public Component {
 public:
  enum class ScaleMode : int { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
  enum class ScreenMatchMode : int { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1.f;  // ConstantPixelSize
  Vec2 referenceResolution{800.f, 600.f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // 0 = scale with the width, 1 = with the height, in between a geometric blend.
  float matchWidthOrHeight = 0.f;
  float referencePixelsPerUnit = 100.f;

  // The scale for a screen of w x h pixels.
  float ScaleFor(float w, float h) const;
};

class CanvasGroup : public Component {
 public:
  float alpha = 1.f;            // multiplies the alpha of every graphic below
  bool interactable = true;     // false: controls below ignore the pointer (and draw disabled)
  bool blocksRaycasts = true;   // false: the pointer passes through everything below
  bool ignoreParentGroups = false;
};

}  // namespace eng

// Also reachable as eng::ui::Name.
namespace eng::ui {
using eng::Canvas;
using eng::CanvasScaler;
using eng::CanvasGroup;
using eng::RenderMode;
}  // namespace eng::ui
