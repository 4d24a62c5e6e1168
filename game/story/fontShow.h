#pragma once
// On "InfoText": the chosen language's name (sent by GetLang as "fontAlici") and the two label
// fonts. English and Turkish labels use `offroad`; every other language uses `bebas`.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Font.h"

class fontShow : public eng::Component {
 public:
  std::string font;
  std::shared_ptr<eng::Font> bebas;
  std::shared_ptr<eng::Font> offroad;

  void fontAlici(std::string x);
  // The label font for the stored language.
  std::shared_ptr<eng::Font> LabelFont() const;
};
