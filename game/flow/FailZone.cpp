/*
 * Reports the player's first entry to the GameEngine on the canvas object; other objects are
 * ignored.
 */
#include "game/flow/FailZone.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "game/common/Tags.h"
#include "game/flow/GameEngine.h"

ENG_REGISTER(FailZone) { r.field("once", &FailZone::once); }

void FailZone::Start() {
  if (auto* mesh = GetComponent<eng::MeshRenderer>()) mesh->SetEnabled(false);
}

void FailZone::OnTriggerEnter(eng::Collider* other) {
  if (!other || !other->gameObject()->CompareTag(game::tags::Player) || once) return;
  // Set before the lookup, so later entries neither fail the stage again nor repeat the warning.
  once = true;
  eng::GameObject* canvas = eng::GameObject::Find(game::names::Canvas);
  if (auto* ge = canvas ? canvas->GetComponent<GameEngine>() : nullptr) ge->LevelFailed();
  else eng::Debug::LogWarning("FailZone: no GameEngine on an object named \"Canvas\"");
}
