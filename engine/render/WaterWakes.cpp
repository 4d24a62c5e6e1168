/*
 * Collects the wakes added during one frame in a single shared list, which the first Add() of a
 * new frame empties. Readers compare the frame number, so an old list reads as empty even before
 * that.
 */
#include "engine/render/WaterWakes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace eng {

namespace {
struct FrameList {
  std::vector<WaterWake> wakes;
  int frame = -1;
};
FrameList& List() {
  static FrameList l;
  return l;
}
}  // namespace

void WaterWakes::Add(const WaterWake& w) {
  FrameList& l = List();
  if (l.frame != Time::frameCount) {
    l.wakes.clear();  // keeps its capacity: a steady frame does not allocate
    l.frame = Time::frameCount;
  }
  const float len = w.direction.magnitude();
  // The comparisons are negated so that NaN fails them too and is dropped.
  if (!(w.strength > 0.f) || !(len > 1e-6f) || !std::isfinite(w.point.x + w.point.y + w.point.z)) return;
  WaterWake k = w;
  k.direction = w.direction / len;
  k.strength = std::min(w.strength, 1.f);
  l.wakes.push_back(k);
}

const std::vector<WaterWake>& WaterWakes::ThisFrame() {
  static const std::vector<WaterWake> none;
  const FrameList& l = List();
  return l.frame == Time::frameCount ? l.wakes : none;
}

int WaterWakes::Strongest(WaterWake out[kMax]) {
  const auto& all = ThisFrame();
  const int n = std::min(static_cast<int>(all.size()), kMax);
  // Sorts copies into out and leaves the list in order; entries from n on are not written.
  std::partial_sort_copy(all.begin(), all.end(), out, out + n,
                         [](const WaterWake& a, const WaterWake& b) { return a.strength > b.strength; });
  return n;
}

}  // namespace eng
