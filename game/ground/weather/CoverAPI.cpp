/*
 * Raises the snow amount on the object's material over coverTime, and switches the global snow
 * setting on with the first enabled cover and off with the last. Update does nothing until
 * startCover is set, by Start or from outside.
 */
#include "game/ground/weather/CoverAPI.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"

using namespace eng;

namespace {
int g_liveCovers = 0;
}  // namespace

void CoverAPI::OnEnable() {
  ++g_liveCovers;
  RenderSettings::snow = 1.f;
}

void CoverAPI::OnDisable() {
  if (g_liveCovers > 0) --g_liveCovers;
  // With two covers enabled, disabling one leaves the count at 1 and the snow on.
  if (g_liveCovers == 0) RenderSettings::snow = 0.f;
}

void CoverAPI::Start() {
  if (autoStart) startCover = true;
}

void CoverAPI::Update() {
  if (!startCover) return;
  // t is the share of the cover time gone by: with coverTime 10, a frame of 0.02 s adds 0.002.
  currentCover = Mathf::Lerp(0.f, kFullCover, Mathf::Clamp01(t));
  if (t <= 1.f) {
    // A zero cover time means "at once" rather than a division by zero.
    t += coverTime > 0.f ? Time::deltaTime / coverTime : 2.f;
    SetSnow(currentCover);
  } else {
    startCover = false;
  }
}

void CoverAPI::SetSnow(float value) {
  if (Renderer* r = GetComponent<Renderer>()) r->material()->SetFloat("_SnowAmount", value);
}

void CoverAPI::SetColor(Color color) {
  if (Renderer* r = GetComponent<Renderer>()) r->material()->SetColor("_SnowColor", color);
}

ENG_REGISTER(CoverAPI) {
  r.field("coverTime", &CoverAPI::coverTime)
      .field("autoStart", &CoverAPI::autoStart)
      .field("startCover", &CoverAPI::startCover)
      .field("currentCover", &CoverAPI::currentCover)
      .field("t", &CoverAPI::t)
      .op("SetSnow", &CoverAPI::SetSnow);
}
