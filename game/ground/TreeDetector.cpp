/*
 * Hands its own tree to the TreeChanger on the canvas object at the first contact with a collider
 * tagged as the player.
 */
#include "game/ground/TreeDetector.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/common/Tags.h"
#include "game/ground/TreeChanger.h"

using namespace eng;

void TreeDetector::OnTriggerEnter(Collider* other) {
  if (Once || !other || !other->gameObject()->CompareTag(game::tags::Player)) return;
  GameObject* canvas = GameObject::Find(game::names::Canvas);
  if (auto* changer = canvas ? canvas->GetComponent<TreeChanger>() : nullptr)
    changer->ChangeTree(gameObject());
  else
    Debug::LogWarning("TreeDetector: no TreeChanger on \"Canvas\"; ", name(), " stays static");
  // Set after a failed lookup too, so the warning is logged once.
  Once = true;
}

ENG_REGISTER(TreeDetector) { r.field("Once", &TreeDetector::Once); }
