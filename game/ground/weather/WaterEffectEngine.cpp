#include "game/ground/weather/WaterEffectEngine.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

using namespace eng;

// Drops live 4 to 6 s and come every 0.5 s on average at the levels' density, so a shower has ten or
// more on the screen; the pool has them ready before the first rain zone.
constexpr size_t kDropsKept = 16;

void WaterEffectEngine::Start() {
  if (RainObj) drops_.Prewarm(RainObj.get(), kDropsKept);
  // The splash is wiped by its fill, so it has to draw as a filled image (scene files cannot say
  // so: their "type" key names the component).
  if (MudSplash) MudSplash->type = Image::Type::Filled;
}

void WaterEffectEngine::Update() {
  const float dt = Time::deltaTime;
  // Rain. A density of zero (or less) means no drops rather than a drop every frame.
  if (Water) {
    if (Timer > 0.f) {
      Timer -= dt;
    } else if (Density > 0.f) {
      InstantiateDrop();
      Timer = Random::Range(0.f, 3.f) / Density;
    }
  }
  // Mud splash.
  if (Mud) {
    MudTimer -= dt;
    if (MudTimer <= 0.f) Muddy = false;
    Image* splash = MudSplash.get();
    if (Muddy) {
      if (splash) splash->fillAmount = 1.f;
      if (mudAlpha < 1.f) mudAlpha += dt / 10.f;
      else mudAlpha = 1.f;
      if (splash) splash->color.a = mudAlpha;
    } else if (splash && splash->fillAmount > 0.f) {
      // The wipe: one second from full to nothing; the opacity is left as it was.
      splash->fillAmount = splash->fillAmount - dt;
    } else {
      Mud = false;
      mudAlpha = 0.f;
    }
  }
}

void WaterEffectEngine::InstantiateDrop() {
  if (!RainObj) return;
  const int hw = Screen::width() / 2, hh = Screen::height() / 2;
  const int x = Random::Range(-hw, hw);
  const int y = Random::Range(-hh, hh);
  GameObject* drop = drops_.Take(RainObj.get(), Vec3::zero(), Quat::Identity());
  if (!drop) return;
  if (!drop->activeSelf()) drop->SetActive(true);
  drop->transform()->SetParent(RainCanvas.get(), true);
  drop->transform()->SetLocalPosition(Vec3{float(x), float(y), 0.f});
  // A laid-out drop keeps its place through the layout as its offset from the anchor (the
  // template is anchored at the container's centre).
  if (auto* rt = dynamic_cast<RectTransform*>(drop->transform())) rt->anchoredPosition = Vec2{float(x), float(y)};
}

ENG_REGISTER(WaterEffectEngine) {
  r.field("RainCanvas", &WaterEffectEngine::RainCanvas)
      .field("RainObj", &WaterEffectEngine::RainObj)
      .field("Density", &WaterEffectEngine::Density)
      .field("Timer", &WaterEffectEngine::Timer)
      .field("Water", &WaterEffectEngine::Water)
      .field("Mud", &WaterEffectEngine::Mud)
      .field("Muddy", &WaterEffectEngine::Muddy)
      .field("MudSplash", &WaterEffectEngine::MudSplash)
      .field("mudAlpha", &WaterEffectEngine::mudAlpha)
      .field("MudTimer", &WaterEffectEngine::MudTimer)
      .op("InstantiateDrop", &WaterEffectEngine::InstantiateDrop);
}
