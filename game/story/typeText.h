#pragma once
// Types one dialogue line into the text widget of its object, one character per 0.01 s of game
// time, keeping the panel up (its counter at 5 s) while it types. The panel adds a fresh one for
// every line and destroys the old one, which ends its typing.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"

class typeWriter;

class typeText : public eng::Component {
 public:
  std::string str;                 // typed so far
  eng::Ref<eng::Text> myt;
  eng::Ref<typeWriter> tr;

  void Start() override;
  eng::Routine writeDown(std::string x);

 private:
  void TakeParts();
};
