/*
 * Hides its mesh at start and turns the first entry of an object tagged Player into one spoken
 * line.
 */
#include "game/story/TextTrigger.h"

#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "game/common/Tags.h"
#include "game/story/Speakers.h"

ENG_REGISTER(TextTrigger) {
  r.field("s", &TextTrigger::s)
      .field("once", &TextTrigger::once)
      .field("Kivro", &TextTrigger::Kivro)
      .field("Fesk", &TextTrigger::Fesk);
}

void TextTrigger::Start() {
  if (auto* mesh = GetComponent<eng::MeshRenderer>()) mesh->SetEnabled(false);
}

void TextTrigger::OnTriggerEnter(eng::Collider* other) {
  // Other objects are turned away before once is set, so they do not use up the line.
  if (!other || once || !other->gameObject()->CompareTag(game::tags::Player)) return;
  using game::story::Speaker;
  game::story::Say(Kivro ? Speaker::Kivro : Fesk ? Speaker::Fesk : Speaker::Radio, s);
  once = true;
}
