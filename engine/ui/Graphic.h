#pragma once
// Graphic: something drawn on a canvas and hit by the pointer. Image (a sprite, optionally
// filled), RawImage (any texture with a uv rectangle).
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/ui/Property.h"

namespace eng {

class Texture;  // engine/render/Texture.h
class Canvas;
class RectTransform;

class Graphic : public Component {
 public:
  Color color = Color::white();
  // false: the pointer passes through this graphic.
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  Canvas* canvas() const;
  // A colour multiplied in by a control's state (pressed, disabled); set by UISystem.
  Color stateTint() const { return stateTint_; }
  void SetStateTint(Color c) { stateTint_ = c; }

  // Graphics are rectangles: an object made in code gets its RectTransform here.
  void OnEnable() override;
 private:
  Color stateTint_ = Color::white();
};

class Image : public Graphic {
 public:
  // Files store these as their numbers. Only Simple and Filled are drawn differently; Sliced and
  // Tiled draw as Simple (the game's art has no borders).
  enum class Type : int { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod : int { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // fillOrigin: Horizontal 0 left / 1 right; Vertical 0 bottom / 1 top;
  // Radial360 0 bottom, 1 right, 2 top, 3 left (where the filled sector starts).

  void SetFillAmount(float f);

  std::shared_ptr<Texture> sprite;  // null: plain colour
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  // Fraction shown, clamped to 0..1 when written.
  Property<Image, float, &Image::SetFillAmount> fillAmount{this, 1.f};
  bool fillClockwise = true;
  bool preserveAspect = false;
};

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;  // null: plain colour
  Rect uvRect{0.f, 0.f, 1.f, 1.f};
};

}  // namespace eng

// Also reachable as eng::ui::Name.
namespace eng::ui {
using eng::Graphic;
using eng::Image;
using eng::RawImage;
}  // namespace eng::ui
