/*
 * Puts a speaker's portrait and prefix on the dialogue panel and asks the language service for the
 * line. The object is looked up by name on each call, so no pointer is kept between scenes.
 */
#include "game/story/Speakers.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "game/common/Tags.h"
#include "game/story/GetLang.h"
#include "game/story/typeWriter.h"

namespace game::story {

namespace {
void WarnNoPanel() {
  // Shared by Panel and SayKey, so a Say without the object logs one line, not two.
  static bool said = false;
  if (!said) eng::Debug::LogWarning("story: no dialogue panel on \"InfoText\"");
  said = true;
}
}  // namespace

typeWriter* Panel() {
  eng::GameObject* info = eng::GameObject::Find(names::InfoText);
  typeWriter* panel = info ? info->GetComponent<typeWriter>() : nullptr;
  if (!panel) WarnNoPanel();
  return panel;
}

void SetSpeaker(Speaker who) {
  typeWriter* panel = Panel();
  if (!panel) return;
  std::shared_ptr<eng::Texture> portrait;
  switch (who) {
    case Speaker::Kivro: portrait = panel->Kivro; panel->Name = "Kivro: "; break;
    case Speaker::Fesk: portrait = panel->Fesk; panel->Name = "Fesk: "; break;
    case Speaker::Radio: {
      // The radio's name is a word of each language ("Радио: ", "Funk: "); the crew go by their
      // names everywhere.
      portrait = panel->Telsiz;
      auto* lang = panel->GetComponent<GetLang>();
      // Text falls back to "Radio" when the table or key is missing, so both branches can end as
      // "Radio: ".
      panel->Name = lang ? lang->Text("nameRadio", "Radio") + ": " : "Radio: ";
      break;
    }
  }
  if (eng::RawImage* avatar = panel->avatar.get()) avatar->texture = std::move(portrait);
}

void SayKey(const std::string& key) {
  if (eng::GameObject* info = eng::GameObject::Find(names::InfoText))
    info->SendMessage("LangThis", eng::Value(key));
  else WarnNoPanel();
}

void Say(Speaker who, const std::string& key) {
  // Speaker first: the prefix is then in place before the request for the text goes out.
  SetSpeaker(who);
  SayKey(key);
}

}  // namespace game::story
