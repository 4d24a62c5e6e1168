#pragma once
// Saying a dialogue line, as triggers and scripted events do it: put the speaker's portrait and
// prefix on the panel of "InfoText", then send "LangThis" with the line's key there.
#include <string>

class typeWriter;

namespace game::story {

enum class Speaker { Kivro, Fesk, Radio };

// The panel on "InfoText", or null (logged once) when the scene has none.
typeWriter* Panel();
// Portrait and prefix ("Kivro: ", "Fesk: ", "Radio: ") on the panel.
void SetSpeaker(Speaker who);
// "LangThis" with `key` to "InfoText".
void SayKey(const std::string& key);
// Both, in that order.
void Say(Speaker who, const std::string& key);

}  // namespace game::story
