#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace eng {

namespace {
// The screen-space root canvas on this object, if it is one (its rect is the screen).
Canvas* ScreenRootCanvas(const RectTransform* rt) {
  Canvas* c = rt->gameObject() ? rt->gameObject()->GetComponent<Canvas>() : nullptr;
  return c && c->isScreenSpace() && c->isRootCanvas() ? c : nullptr;
}
}  // namespace

// ---- anchoredPosition ----------------------------------------------------------------------
Vec2 AnchoredPosition::get() const {
  // Picks up a localPosition written since the last layout.
  owner_->SyncLayout(false);
  return v_;
}

AnchoredPosition& AnchoredPosition::operator=(Vec2 v) {
  v_ = v;
  owner_->anchoredAuthoritative_ = true;
  owner_->SyncLayout(false);
  return *this;
}

json Codec<AnchoredPosition>::Save(const AnchoredPosition& p, SaveContext& ctx) {
  return Codec<Vec2>::Save(p.get(), ctx);
}
void Codec<AnchoredPosition>::Load(AnchoredPosition& p, const json& j, LoadContext& ctx) {
  Codec<Vec2>::Load(p.v_, j, ctx);
  p.owner_->anchoredAuthoritative_ = true;
}

// ---- RectTransform ------------------------------------------------------------------------
RectTransform::RectTransform() = default;

Rect RectTransform::parentRect() const {
  if (auto* p = eng::detail::ComponentAs<RectTransform>(parent())) return p->rect();
  return Rect{};
}

Rect RectTransform::rect() const {
  Vec2 size;
  if (Canvas* c = ScreenRootCanvas(this)) {
    float s = c->scaleFactor();
    float w = static_cast<float>(Canvas::ScreenWidth()), h = static_cast<float>(Canvas::ScreenHeight());
    size = {w / s, h / s};
  } else {
    Rect pr = parentRect();
    size = Vec2::Scale(pr.size(), anchorMax - anchorMin) + sizeDelta;
  }
  return Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vec2 RectTransform::anchorReference() const { return AnchorReferenceIn(parentRect()); }

Vec2 RectTransform::AnchorReferenceIn(const Rect& pr) const {
  Vec2 lo = pr.position() + Vec2::Scale(pr.size(), anchorMin);
  Vec2 hi = pr.position() + Vec2::Scale(pr.size(), anchorMax);
  return lo + Vec2::Scale(hi - lo, pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  if (axis != 0 && axis != 1) return;
  Rect pr = parentRect();
  float parentSize = axis == 0 ? pr.width : pr.height;
  sizeDelta[axis] = size - parentSize * (anchorMax[axis] - anchorMin[axis]);
}

void RectTransform::SyncLayout(bool down) { SyncIn(parentRect(), down, false); }

// The parent's rectangle comes from the caller: a whole-canvas pass hands each rect's own
// rectangle to its children instead of every child walking the chain up to the canvas again
// (which made a pass cost depth x nodes component look-ups). Below an enabled canvas no rect can
// be a root canvas, so the pass stops looking for canvases there.
void RectTransform::SyncIn(const Rect& pr, bool down, bool underCanvas) {
  Rect mine;
  Canvas* own = underCanvas || !gameObject() ? nullptr : gameObject()->GetComponent<Canvas>();
  if (Canvas* c = own && own->isScreenSpace() && own->isRootCanvas() ? own : nullptr) {
    // The canvas covers the screen; its world units are screen pixels.
    float s = c->scaleFactor();
    float w = static_cast<float>(Canvas::ScreenWidth()), h = static_cast<float>(Canvas::ScreenHeight());
    anchorMin = anchorMax = Vec2::zero();
    pivot = {0.5f, 0.5f};
    sizeDelta = {w / s, h / s};
    SetLocalPosition({w * 0.5f, h * 0.5f, 0.f});
    SetLocalRotation(Quat::Identity());
    SetLocalScale({s, s, s});
    anchoredPosition.v_ = {w * 0.5f, h * 0.5f};
    lastLocal_ = anchoredPosition.v_;
    anchoredAuthoritative_ = false;
    mine = Rect{-0.5f * sizeDelta.x, -0.5f * sizeDelta.y, sizeDelta.x, sizeDelta.y};  // as rect() says
  } else {
    Vec2 ref = AnchorReferenceIn(pr);
    Vec3 lp = localPosition();
    if (!anchoredAuthoritative_ && (lp.x != lastLocal_.x || lp.y != lastLocal_.y))
      anchoredPosition.v_ = Vec2{lp.x, lp.y} - ref;  // code moved it: keep where it was put
    anchoredAuthoritative_ = false;
    Vec2 want = ref + anchoredPosition.v_;
    if (want.x != lp.x || want.y != lp.y) SetLocalPosition({want.x, want.y, lp.z});
    lastLocal_ = want;
    Vec2 size = Vec2::Scale(pr.size(), anchorMax - anchorMin) + sizeDelta;
    mine = Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};  // as rect() says
  }
  if (!down) return;
  const bool childrenUnderCanvas = underCanvas || (own && own->enabled());
  // Switched-off branches (closed panels, other pages, the hidden parts of the driving screen) are
  // neither drawn nor picked: they are laid out by the first pass after they are switched on.
  for (Transform* ch : children())
    if (auto* r = eng::detail::ComponentAs<RectTransform>(ch); r && r->gameObject()->activeSelf())
      r->SyncIn(mine, true, childrenUnderCanvas);
}

void RectTransform::SyncChain() {
  // Ancestors first, so each one's local position is right before its child reads the chain.
  constexpr int kMaxDepth = 64;
  RectTransform* chain[kMaxDepth];
  int n = 0;
  for (Transform* t = this; t && n < kMaxDepth; t = t->parent()) {
    auto* r = eng::detail::ComponentAs<RectTransform>(t);
    if (!r) break;
    chain[n++] = r;
  }
  while (n-- > 0) chain[n]->SyncLayout(false);
}

void RectTransform::GetLocalCorners(Vec3 corners[4]) const {
  Rect r = rect();
  corners[0] = {r.xMin(), r.yMin(), 0};
  corners[1] = {r.xMin(), r.yMax(), 0};
  corners[2] = {r.xMax(), r.yMax(), 0};
  corners[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vec3 corners[4]) const {
  const_cast<RectTransform*>(this)->SyncChain();
  GetLocalCorners(corners);
  Mat4 m = localToWorldMatrix();
  for (int i = 0; i < 4; ++i) corners[i] = m.MultiplyPoint3x4(corners[i]);
}

Canvas* RectTransform::canvas() const { return gameObject() ? gameObject()->GetComponentInParent<Canvas>() : nullptr; }

ENG_REGISTER(RectTransform) {
  r.base<Transform>()
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta);
}

// Rectangles as fields ({"x":0,"y":0,"width":1,"height":1}).
ENG_REGISTER(Rect) {
  r.field("x", &Rect::x).field("y", &Rect::y).field("width", &Rect::width).field("height", &Rect::height);
}

}  // namespace eng
