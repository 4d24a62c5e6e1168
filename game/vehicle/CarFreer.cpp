/*
 * Detaches the tagged truck from its parent; without one, nothing happens.
 */
#include "game/vehicle/CarFreer.h"

#include "game/common/Tags.h"

using namespace eng;

void CarFreer::Start() {
  if (GameObject* p = GameObject::FindWithTag(game::tags::Player)) p->transform()->SetParent(nullptr, true);
}

ENG_REGISTER(CarFreer) {}
