/*
 * Keeps the language name and picks the label font by exact comparison, so "english" in lower case
 * gets bebas.
 */
#include "game/story/fontShow.h"

ENG_REGISTER(fontShow) {
  r.field("font", &fontShow::font)
      .field("bebas", &fontShow::bebas)
      .field("offroad", &fontShow::offroad)
      .op("fontAlici", &fontShow::fontAlici);
}

void fontShow::fontAlici(std::string x) { font = std::move(x); }

std::shared_ptr<eng::Font> fontShow::LabelFont() const {
  return font == "English" || font == "Turkish" ? offroad : bebas;
}
