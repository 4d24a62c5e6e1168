#pragma once
// A half line: origin plus a unit direction. Camera picking and physics ray casts share it.
#include "engine/math/Vec3.h"

namespace eng {

struct Ray {
  Vec3 origin;
  Vec3 direction = Vec3::forward();  // kept unit length by the constructor

  Ray() = default;
  Ray(Vec3 o, Vec3 d) : origin(o), direction(d.normalized()) {}
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace eng
