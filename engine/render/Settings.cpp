/*
 * Keeps the chosen quality level as an index into a fixed table, and puts the scene's look back to
 * its defaults. A generation number goes up with each change of level, so code that remembers the
 * last number it saw can tell that the level was set anew.
 */
#include "engine/core/Log.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"

namespace eng {

namespace {
const std::vector<QualityLevel>& Levels() {
  static const std::vector<QualityLevel> l = {
      {"Low", 0.25f, false, 4, 1.f, false, 0, 0, 0.f, false, false},
      {"Medium", 0.5f, false, 2, 1.f, true, 2, 512, 40.f, false, false},
      {"High", 1.f, true, 1, 1.f, true, 2, 1024, 45.f, true, false},
      {"Ultra", 1.f, true, 1, 8.f, true, 3, 1024, 50.f, true, true},
  };
  return l;
}
constexpr int kDefaultLevel = 2;
int g_level = kDefaultLevel;
uint32_t g_generation = 1;
}  // namespace

namespace detail {
uint32_t QualityGeneration() { return g_generation; }
}  // namespace detail

int QualitySettings::GetQualityLevel() { return g_level; }

// A level out of range is clamped with a warning: with four levels, 7 becomes 3 and -1 becomes 0.
// Setting the current level again leaves the generation alone.
void QualitySettings::SetQualityLevel(int level, bool) {
  int clamped = Mathf::Clamp(level, 0, count() - 1);
  if (clamped != level) Debug::LogWarning("quality level ", level, " does not exist; using ", clamped);
  if (clamped != g_level) ++g_generation;
  g_level = clamped;
}

const std::vector<std::string>& QualitySettings::names() {
  static const std::vector<std::string> n = [] {
    std::vector<std::string> v;
    for (auto& l : Levels()) v.push_back(l.name);
    return v;
  }();
  return n;
}

// Indexes without a check, because g_level is written only by the clamping setter and by Reset.
const QualityLevel& QualitySettings::current() { return Levels()[static_cast<size_t>(g_level)]; }
const QualityLevel& QualitySettings::level(int i) {
  return Levels()[static_cast<size_t>(Mathf::Clamp(i, 0, count() - 1))];
}
void QualitySettings::Reset() {
  g_level = kDefaultLevel;
  // Counted even when the level was already the default, unlike in SetQualityLevel.
  ++g_generation;
}

void RenderSettings::Reset() {
  fog = false;
  fogColor = {0.5f, 0.5f, 0.5f, 1.f};
  fogMode = FogMode::Linear;
  fogStartDistance = 0.f;
  fogEndDistance = 300.f;
  fogDensity = 0.01f;
  ambientLight = {0.21f, 0.23f, 0.26f, 1.f};
  overcast = 0.f;
  rain = 0.f;
  exposure = 1.f;
  heightFogBase = 0.f;
  heightFogThickness = 0.f;
  heightFogStrength = 0.f;
}

}  // namespace eng
