/*
 * Writes the clamped strength to the global snow setting each frame and zeroes it when disabled.
 */
#include "game/ground/weather/SnowFall.h"

#include "engine/math/Mathf.h"
#include "engine/render/RenderSettings.h"

using namespace eng;

void SnowFall::Update() { RenderSettings::snow = Mathf::Clamp01(strength); }

void SnowFall::OnDisable() { RenderSettings::snow = 0.f; }

ENG_REGISTER(SnowFall) { r.field("strength", &SnowFall::strength); }
