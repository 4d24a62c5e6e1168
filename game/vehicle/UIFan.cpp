/*
 * Scales each turn by frame time: 0.02 s gives 3.6 degrees.
 */
#include "game/vehicle/UIFan.h"

#include "engine/core/Time.h"

using namespace eng;

void UIFan::Update() { transform()->Rotate(Vec3(0.f, 0.f, kDegreesPerSecond * Time::deltaTime), Space::Self); }

ENG_REGISTER(UIFan) {}
