#pragma once
// One seeded generator per run (--seed), so a run can be repeated.
#include <cstdint>

#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace eng::Random {

void InitState(uint64_t seed);
// Whole numbers from a to b exclude b (a when b <= a).
int Range(int a, int b);
// Floats from a to b include both ends.
float Range(float a, float b);
float value();  // [0, 1]
Vec3 insideUnitSphere();
Vec3 onUnitSphere();
Vec2 insideUnitCircle();

}  // namespace eng::Random
