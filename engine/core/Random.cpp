/*
 * Draws numbers, directions and points from one generator shared by the whole process, so a result
 * depends on the seed and on how many draws came before it. Without InitState the sequence is the
 * same in each run.
 */
#include "engine/core/Random.h"

#include <cmath>
#include <random>

namespace eng::Random {
namespace {
std::mt19937_64& Gen() {
  static std::mt19937_64 g(0x7275636bULL);
  return g;
}
}  // namespace

void InitState(uint64_t seed) { Gen().seed(seed); }

int Range(int a, int b) {
  if (b <= a) return a;
  std::uniform_int_distribution<int> d(a, b - 1);
  return d(Gen());
}

float Range(float a, float b) {
  // Closed interval: draw a whole number over 2^24 + 1 values so both ends can come up.
  constexpr uint32_t kSteps = 1u << 24;
  std::uniform_int_distribution<uint32_t> d(0, kSteps);
  float t = static_cast<float>(d(Gen())) / static_cast<float>(kSteps);
  return a + (b - a) * t;
}

float value() { return Range(0.f, 1.f); }

Vec3 onUnitSphere() {
  float z = Range(-1.f, 1.f);
  float a = Range(0.f, 6.2831853f);
  // Rounding could push 1 - z * z just below zero, and sqrt would then give NaN.
  float r = std::sqrt(std::max(0.f, 1.f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}
// Volume grows with the cube of the radius, so the cube root spreads points evenly: a draw of
// 0.125 gives radius 0.5.
Vec3 insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }
Vec2 insideUnitCircle() {
  float a = Range(0.f, 6.2831853f);
  // The same for area: a draw of 0.25 gives radius 0.5.
  float r = std::sqrt(value());
  return {r * std::cos(a), r * std::sin(a)};
}

}  // namespace eng::Random
