/*
 * Entering and leaving the trigger flip the same two switches, the canvas's Water flag and the
 * global rain setting, and once makes the two handlers take turns.
 */
#include "game/ground/weather/RainStarter.h"

#include "engine/physics/Collider.h"
#include "engine/render/RenderSettings.h"
#include "game/common/Tags.h"
#include "game/ground/weather/WaterEffectEngine.h"

using namespace eng;

namespace {
WaterEffectEngine* ScreenEffects() {
  GameObject* canvas = GameObject::Find(game::names::Canvas);
  return canvas ? canvas->GetComponent<WaterEffectEngine>() : nullptr;
}
}  // namespace

void RainStarter::OnTriggerEnter(Collider* other) {
  if (!other || !other->gameObject()->CompareTag(game::tags::Player) || once) return;
  // Without a canvas the sky and once still change.
  if (WaterEffectEngine* e = ScreenEffects()) e->Water = true;
  // The renderer greys the sky and wets the ground while it rains.
  RenderSettings::rain = 1.f;
  once = true;
}

void RainStarter::OnTriggerExit(Collider* other) {
  // An exit counts only while once is set, so it cannot stop rain when no entry came first.
  if (!other || !other->gameObject()->CompareTag(game::tags::Player) || !once) return;
  if (WaterEffectEngine* e = ScreenEffects()) e->Water = false;
  RenderSettings::rain = 0.f;
  once = false;
}

ENG_REGISTER(RainStarter) { r.field("once", &RainStarter::once); }
