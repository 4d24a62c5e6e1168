#include "game/common/PathPoint.h"

#include <algorithm>
#include <cmath>

namespace game {

using eng::Vec3;

Vec3 PathPoint(const std::vector<Vec3>& p, float t) {
  const size_t n = p.size();
  if (n == 0) return Vec3::zero();
  if (n == 1) return p[0];
  // Control points around the path: mirrored ends, or the neighbours across the seam of a loop.
  const bool closed = (p[0] - p[n - 1]).sqrMagnitude() < 1e-10f;
  auto ctrl = [&](long k) -> Vec3 {  // k = 0 .. n + 1, with 1..n the path itself
    if (k == 0) return closed ? p[n - 2] : p[0] + (p[0] - p[1]);
    if (k == static_cast<long>(n) + 1) return closed ? p[1] : p[n - 1] + (p[n - 1] - p[n - 2]);
    return p[static_cast<size_t>(k - 1)];
  };
  const long s = static_cast<long>(n) - 1;
  const float ts = t * static_cast<float>(s);
  const long i = std::min(static_cast<long>(std::floor(ts)), s - 1);
  const float u = ts - static_cast<float>(i);
  const Vec3 a = ctrl(i), b = ctrl(i + 1), c = ctrl(i + 2), d = ctrl(i + 3);
  const float u2 = u * u, u3 = u2 * u;
  return ((-a + b * 3.f - c * 3.f + d) * u3 + (a * 2.f - b * 5.f + c * 4.f - d) * u2 + (-a + c) * u + b * 2.f) * 0.5f;
}

Vec3 PathPoint(const std::vector<eng::Ref<eng::Transform>>& path, float t) {
  // Kept from call to call: the sign markers ask twice a frame each.
  static thread_local std::vector<Vec3> pts;
  pts.clear();
  for (const auto& tr : path)
    if (tr) pts.push_back(tr->position());
  return PathPoint(pts, t);
}

}  // namespace game
