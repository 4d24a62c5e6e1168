/*
 * Start finds the truck once by its tag, and Update turns its height into a volume through ses; if
 * either reference is missing the volume stays as it is.
 */
#include "game/ground/weather/WindSounder.h"

#include "engine/audio/AudioSource.h"
#include "game/common/Tags.h"

using namespace eng;

void WindSounder::Start() {
  GameObject* p = GameObject::FindWithTag(game::tags::Player);
  pl = p ? p->transform() : nullptr;
}

void WindSounder::Update() {
  if (mas && pl) mas->volume = ses(pl->position().y);
}

float WindSounder::ses(float x) {
  if (x < 30.f) return 0.f;
  // At 36 m this gives 6 / 15 = 0.4.
  if (x < 45.f) return (x - 30.f) / 15.f;
  return 1.f;
}

ENG_REGISTER(WindSounder) { r.field("mas", &WindSounder::mas); }
