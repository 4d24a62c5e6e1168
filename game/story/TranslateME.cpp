/*
 * Start launches a coroutine that waits, sets the label's font and requests its text; the answer
 * arrives through Corrected.
 */
#include "game/story/TranslateME.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/Text.h"
#include "game/common/Tags.h"
#include "game/story/fontShow.h"

ENG_REGISTER(TranslateME) {
  r.op("Corrected", &TranslateME::Corrected).op("Translate", &TranslateME::Translate);
}

void TranslateME::Start() { StartCoroutine(Translate()); }

void TranslateME::Corrected(std::string s) {
  if (auto* text = GetComponent<eng::Text>()) text->text = std::move(s);
}

eng::Routine TranslateME::Translate() {
  // Real time: a label on a paused menu still gets its text.
  co_await eng::WaitForSecondsRealtime{eng::Random::Range(0.1f, 0.5f)};

  eng::GameObject* info = eng::GameObject::Find(game::names::InfoText);
  if (!info) {
    eng::Debug::LogWarning("TranslateME: no \"InfoText\" for the label \"", name(), "\"");
    co_return;
  }
  auto* text = GetComponent<eng::Text>();
  if (auto* fonts = info->GetComponent<fontShow>(); fonts && text) {
    // With no font for the language the label keeps the one it has.
    if (auto f = fonts->LabelFont()) text->font = f;
  }
  // Objer must go first: GetLang keeps one label for all requests and answers to that one. With no
  // wait between the two messages, another label's coroutine cannot step in and take the answer.
  info->SendMessage("Objer", eng::Value(static_cast<eng::Object*>(gameObject())));
  info->SendMessage("Langme", eng::Value(name()));
  if (text) {
    text->horizontalOverflow = eng::HorizontalWrapMode::Overflow;
    text->verticalOverflow = eng::VerticalWrapMode::Overflow;
  }
}
