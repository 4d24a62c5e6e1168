#pragma once
// A transform laid out as a rectangle inside its parent's rectangle.
//
// Units: the local units of the parent. Under a screen-space canvas those are canvas units
// (screen pixels divided by the canvas scale factor), and world positions ARE screen pixels
// (origin bottom-left, +Y up), so `transform()->position()` of a button is where a finger has to
// go. Under a world-space canvas they are whatever the canvas object's scale makes them.
//
// Layout, per axis:
//   rect size          = parent size * (anchorMax - anchorMin) + sizeDelta
//   anchor reference   = parent rect min + parent size * lerp(anchorMin, anchorMax, pivot)
//   localPosition.xy   = anchor reference + anchoredPosition      (relative to the parent pivot)
// The parent rectangle is the parent's rect() when the parent is a RectTransform; otherwise a zero
// rectangle at the parent's origin (so a world-space canvas root is sized by its sizeDelta).
//
// anchoredPosition is what the layout keeps when the parent resizes. Code that writes
// localPosition directly (raindrops dropped at pixel offsets, labels copied from a template) is
// honoured: the next read of anchoredPosition, or the next layout pass, takes the new local
// position and derives anchoredPosition from it.
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vec2.h"

namespace eng {

class Canvas;
class RectTransform;

// anchoredPosition as a field that can be written and read like a Vec2 (see Property.h).
class AnchoredPosition;
template <> struct Codec<AnchoredPosition>;

class AnchoredPosition {
 public:
  explicit AnchoredPosition(RectTransform* owner) : owner_(owner) {}
  AnchoredPosition(const AnchoredPosition&) = delete;
  AnchoredPosition& operator=(const AnchoredPosition& o) { return *this = o.get(); }
  operator Vec2() const { return get(); }
  Vec2 operator()() const { return get(); }
  Vec2 get() const;
  AnchoredPosition& operator=(Vec2 v);
  AnchoredPosition& operator+=(Vec2 d) { return *this = get() + d; }
  AnchoredPosition& operator-=(Vec2 d) { return *this = get() - d; }
  // Raw stored value (file loading, layout).
  Vec2& raw() { return v_; }
  const Vec2& raw() const { return v_; }

 private:
  friend class RectTransform;
  friend struct Codec<AnchoredPosition>;
  RectTransform* owner_;
  Vec2 v_;
};

template <> struct Codec<AnchoredPosition> {
  static json Save(const AnchoredPosition& p, SaveContext& ctx);
  static void Load(AnchoredPosition& p, const json& j, LoadContext& ctx);
  static FieldValue Get(const AnchoredPosition& p) { return Codec<Vec2>::Get(p.get()); }
  // Through the assignment, as code writing the field does.
  static bool Set(AnchoredPosition& p, const FieldValue& x, std::string& error) {
    Vec2 v;
    if (!Codec<Vec2>::Set(v, x, error)) return false;
    p = v;
    return true;
  }
  static std::string Name() { return "Vec2"; }
};

class RectTransform : public Transform {
 public:
  RectTransform();

  Vec2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent rect
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};      // 0..1 of this rect; the point localPosition names
  AnchoredPosition anchoredPosition{this};
  Vec2 sizeDelta{100.f, 100.f};

  void SetAnchoredPosition(Vec2 p) { anchoredPosition = p; }
  void SetSizeWithCurrentAnchors(int axis, float size);  // axis 0 horizontal, 1 vertical

  // The rectangle in local units, relative to the pivot.
  Rect rect() const;
  // Corners in world space: bottom-left, top-left, top-right, bottom-right (the layout of the
  // canvas above is brought up to date first).
  void GetWorldCorners(Vec3 corners[4]) const;
  void GetLocalCorners(Vec3 corners[4]) const;
  // Parent rectangle as this transform's layout sees it.
  Rect parentRect() const;

  // Brings localPosition of this transform (and, with `down`, the whole subtree) in line with
  // the anchors and the parent's rect. Ancestors are not touched; UISystem lays out whole canvases
  // top-down every frame, and GetWorldCorners syncs the chain above first.
  void SyncLayout(bool down = false);
  // Syncs from the root canvas (or topmost rect) down to this one.
  void SyncChain();

  // The canvas this rect belongs to (nearest Canvas up the hierarchy), null when none.
  Canvas* canvas() const;

 private:
  friend class AnchoredPosition;
  friend class Canvas;
  friend struct Codec<AnchoredPosition>;
  Vec2 anchorReference() const;
  Vec2 AnchorReferenceIn(const Rect& parent) const;
  // SyncLayout against a known parent rectangle (what parentRect() returns); underCanvas: an
  // ancestor carries an enabled canvas.
  void SyncIn(const Rect& parent, bool down, bool underCanvas);
  // The anchored position wins at the next sync (set from a file or by code).
  bool anchoredAuthoritative_ = false;
  Vec2 lastLocal_;  // localPosition.xy the layout last wrote
};

}  // namespace eng

// Also reachable as eng::ui::Name.
namespace eng::ui {
using eng::RectTransform;
}  // namespace eng::ui
