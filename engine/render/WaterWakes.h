#pragma once
// Where something cuts the water's surface while it moves through it (a wading wheel, a hull):
// the water shader raises a bow wave ahead of it, rings it with foam and trails two arms of foam
// behind it, all growing with the wake's strength. Game code adds each wake in its Update; the
// list belongs to that frame (its render draws it) and is empty from the next frame on, so a
// wake nobody adds again (the truck stopped, or it drove out of the water) is gone at once.
#include <vector>

#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace eng {

struct WaterWake {
  Vec3 point;            // where it meets the surface (world, m); y is the water's height there
  Vec2 direction{0, 1};  // of travel over the surface (world x, z), unit
  float radius = 0.5f;   // half the width of what cuts the water (m)
  float strength = 0.f;  // 0 none .. 1 the full wave, as fast as it makes one
};

class WaterWakes {
 public:
  // Most wakes one draw shows: the strongest of the frame.
  static constexpr int kMax = 8;
  // A wake of no strength, or with no direction, is not kept.
  static void Add(const WaterWake& w);
  // The wakes added in this frame.
  static const std::vector<WaterWake>& ThisFrame();
  // This frame's strongest kMax, strongest first, into out; their count.
  static int Strongest(WaterWake out[kMax]);
};

}  // namespace eng
