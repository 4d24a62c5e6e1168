/*
 * Update steps the opacity by frame time, up while Timer runs and down after it, and copies it to
 * the image.
 */
#include "game/ground/weather/DropScript.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"

using namespace eng;

void DropScript::Awake() { startAlpher_ = alpher; }

void DropScript::Start() {
  // A reused drop arrives with alpher and Timer run down; without these resets it would destroy
  // itself on its next Update.
  alpher = startAlpher_;
  const float s = Random::Range(0.8f, 1.4f);
  transform()->SetLocalScale(Vec3{1.3f * s, s, 1.f});
  iam = GetComponent<Image>();
  Timer = float(Random::Range(3, 5));  // 3 or 4 (whole-number draws leave out the top)
}

void DropScript::Update() {
  const float dt = Time::deltaTime;
  if (Timer > 0.f) {
    if (alpher < 1.9f) alpher += dt;
    else alpher = 1.f;
    Timer -= dt;
  } else {
    alpher -= dt;
    if (alpher <= 0.f) Destroy(gameObject());
  }
  if (iam) iam->color.a = alpher;
}

ENG_REGISTER(DropScript) {
  r.field("Timer", &DropScript::Timer).field("alpher", &DropScript::alpher);
}
