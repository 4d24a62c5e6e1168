#pragma once
// The path point: the point at fraction t along a uniform Catmull-Rom curve through the current
// world positions of a list of transforms. Used by the path camera and the sign markers.
//   t = 0 gives the first point, t = 1 the last; past 1 the last segment simply continues.
//   A path whose first and last points coincide is a closed loop (matching tangents at the seam).
#include <vector>

#include "engine/core/Transform.h"
#include "engine/math/Vec3.h"

namespace game {

// Points given directly (n >= 2). Fewer than two points: the only point, or zero.
eng::Vec3 PathPoint(const std::vector<eng::Vec3>& points, float t);
// Points taken from the transforms' world positions; null transforms are skipped.
eng::Vec3 PathPoint(const std::vector<eng::Ref<eng::Transform>>& path, float t);

}  // namespace game
