#pragma once
// On every translated label: the label object's name is its text key. A short random real-time
// wait after start (so a screenful of labels does not ask in one frame), it takes the font for the
// language from "InfoText" and asks GetLang there for its text, which comes back at once as
// "Corrected". The text then overflows its rect both ways: translations differ in length.
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

class TranslateME : public eng::Component {
 public:
  void Start() override;
  void Corrected(std::string s);
  eng::Routine Translate();
};
