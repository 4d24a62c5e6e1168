/*
 * Takes on `ornek`'s rotation every frame; a null `ornek` leaves it unchanged.
 */
#include "game/camera/Rotationequler.h"

using namespace eng;

void Rotationequler::Update() {
  if (Transform* t = ornek.get()) transform()->SetRotation(t->rotation());
}

ENG_REGISTER(Rotationequler) { r.field("ornek", &Rotationequler::ornek); }
