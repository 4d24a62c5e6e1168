/*
 * Passes the first contact of a Player-tagged collider on to the GameEngine of the canvas object.
 */
#include "game/flow/LevelFinisher.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/common/Tags.h"
#include "game/flow/GameEngine.h"

ENG_REGISTER(LevelFinisher) { r.field("once", &LevelFinisher::once); }

void LevelFinisher::OnTriggerEnter(eng::Collider* other) {
  if (!other || !other->gameObject()->CompareTag(game::tags::Player) || once) return;
  // Set before the lookup, so a missing GameEngine also uses up the volume and the warning is not
  // repeated.
  once = true;
  eng::GameObject* canvas = eng::GameObject::Find(game::names::Canvas);
  if (auto* ge = canvas ? canvas->GetComponent<GameEngine>() : nullptr) ge->FinishStage();
  else eng::Debug::LogWarning("LevelFinisher: no GameEngine on an object named \"Canvas\"");
}
