/*
 * Adds a time-driven triangle wave to the scale recorded at start.
 */
#include "game/vehicle/buttondikkat.h"

#include <cmath>

#include "engine/core/Time.h"

using namespace eng;

namespace game::vehicle {
float Pulse(float t, float L) {
  // A flat axis has no period; this avoids dividing by zero.
  if (L == 0.f) return 0.f;
  float p = 2.f * L;
  // For L 0.3 and t 0.75, m is 0.15 and the result 0.15.
  float m = t - std::floor(t / p) * p;
  return L - std::fabs(m - L);
}
}  // namespace game::vehicle

void buttondikkat::Start() {
  Vec3 s = transform()->localScale();
  x = s.x;
  y = s.y;
  z = s.z;
}

void buttondikkat::Update() {
  using game::vehicle::Pulse;
  float t = float(Time::time);
  transform()->SetLocalScale({x + Pulse(t, 0.3f * x), y + Pulse(t, 0.3f * y), z + Pulse(t, 0.3f * z)});
}

ENG_REGISTER(buttondikkat) {
  r.field("x", &buttondikkat::x).field("y", &buttondikkat::y).field("z", &buttondikkat::z);
}
