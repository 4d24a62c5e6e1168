#pragma once
// Axis-aligned box (center, half-size) and 2D rectangle.
#include <string>

#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace eng {

struct Bounds {
  Vec3 center;
  Vec3 extents;  // half the size

  static Bounds FromCenterSize(Vec3 center, Vec3 size) { return {center, size * 0.5f}; }
  static Bounds FromMinMax(Vec3 min, Vec3 max) {
    return {(min + max) * 0.5f, (max - min) * 0.5f};
  }

  Vec3 size() const { return extents * 2.0f; }
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  void SetMinMax(Vec3 mn, Vec3 mx) { *this = FromMinMax(mn, mx); }

  // Inclusive of the faces.
  bool Contains(Vec3 p) const {
    Vec3 a = min(), b = max();
    return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
  }
  // Grow to include p / the other box.
  void Encapsulate(Vec3 p) { SetMinMax(Vec3::Min(min(), p), Vec3::Max(max(), p)); }
  void Encapsulate(const Bounds& o) {
    SetMinMax(Vec3::Min(min(), o.min()), Vec3::Max(max(), o.max()));
  }
  // Grow the size by amount on every axis.
  void Expand(float amount) { extents += Vec3{amount, amount, amount} * 0.5f; }
  // Touching counts as intersecting.
  bool Intersects(const Bounds& o) const {
    Vec3 a = min(), b = max(), c = o.min(), d = o.max();
    return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
  }
  Vec3 ClosestPoint(Vec3 p) const { return Vec3::Max(min(), Vec3::Min(max(), p)); }
  float SqrDistance(Vec3 p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }
};

inline bool operator==(const Bounds& a, const Bounds& b) {
  return a.center == b.center && a.extents == b.extents;
}
inline bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  // Real constructors: see Vec2.
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}

  static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }
  float xMin() const { return Mathf::Min(x, x + width); }
  float xMax() const { return Mathf::Max(x, x + width); }
  float yMin() const { return Mathf::Min(y, y + height); }
  float yMax() const { return Mathf::Max(y, y + height); }
  Vec2 position() const { return {x, y}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 min() const { return {xMin(), yMin()}; }
  Vec2 max() const { return {xMax(), yMax()}; }
  // Half-open like the usual engine: min edges inside, max edges outside.
  bool Contains(Vec2 p) const {
    return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
  }
  bool Overlaps(const Rect& o) const {
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }
};

inline bool operator==(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

// "Center: (x, y, z), Extents: (x, y, z)".
std::string ToString(const Bounds& b);
// "(x:X, y:Y, width:W, height:H)".
std::string ToString(const Rect& r);

}  // namespace eng
