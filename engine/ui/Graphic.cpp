/*
 * Gives each enabled graphic the RectTransform it is laid out with, keeps an image's fill amount
 * within 0 to 1, and registers the fields of the graphic types.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace eng {

RectTransform* Graphic::rectTransform() const { return eng::detail::ComponentAs<RectTransform>(transform()); }

Canvas* Graphic::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

void Graphic::OnEnable() {
  // An object made in code may have only a plain transform.
  if (!rectTransform()) gameObject()->AddComponent<RectTransform>();
}

void Image::SetFillAmount(float f) {
  // NaN (a 0/0 ratio from a caller) reads as empty rather than poisoning the mesh.
  fillAmount.raw() = f != f ? 0.f : Mathf::Clamp01(f);
}

ENG_REGISTER(Graphic) {
  r.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

ENG_REGISTER(Image) {
  // Graphic is named as the base, so color and raycastTarget are not listed again.
  r.base<Graphic>()
      .field("sprite", &Image::sprite)
      .field("type", &Image::type)
      .field("fillMethod", &Image::fillMethod)
      .field("fillOrigin", &Image::fillOrigin)
      .field("fillAmount", &Image::fillAmount)
      .field("fillClockwise", &Image::fillClockwise)
      .field("preserveAspect", &Image::preserveAspect);
}

ENG_REGISTER(RawImage) {
  r.base<Graphic>().field("texture", &RawImage::texture).field("uvRect", &RawImage::uvRect);
}

}  // namespace eng
