/*
 * Mirrors the winch's power slider in the crank's position, so the crank returns to zero when
 * Hooker clears the power on release.
 */
#include "game/winch/VisualCracnk.h"

#include "game/common/Tags.h"
#include "game/winch/Hooker.h"

using namespace eng;

void VisualCracnk::Start() {
  if (GameObject* canvas = GameObject::Find(game::names::Canvas)) myh = canvas->GetComponent<Hooker>();
}

void VisualCracnk::Update() {
  Hooker* h = myh.get();
  if (!h || !h->Power) return;
  transform()->SetLocalPosition({0.f, 0.f, -5.f * float(h->Power->value)});
}

ENG_REGISTER(VisualCracnk) { r.field("myh", &VisualCracnk::myh); }
