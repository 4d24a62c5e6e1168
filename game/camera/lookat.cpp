/*
 * Aims its object at `lookto`'s current position; null leaves it unturned.
 */
#include "game/camera/lookat.h"

using namespace eng;

void lookat::Update() {
  if (Transform* t = lookto.get()) transform()->LookAt(t->position());
}

ENG_REGISTER(lookat) { r.field("lookto", &lookat::lookto); }
