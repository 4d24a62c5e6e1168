#include "game/story/typeText.h"

#include "game/story/typeWriter.h"

ENG_REGISTER(typeText) {
  r.field("str", &typeText::str).field("myt", &typeText::myt).field("tr", &typeText::tr)
      .op("writeDown", &typeText::writeDown);
}

namespace {
// Length of the UTF-8 sequence that starts with byte c (a stray byte counts as one).
size_t SequenceLength(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}
}  // namespace

void typeText::Start() { TakeParts(); }

void typeText::TakeParts() {
  if (!myt) myt = GetComponent<eng::Text>();
  if (!tr) tr = GetComponent<typeWriter>();
}

eng::Routine typeText::writeDown(std::string x) {
  TakeParts();  // typing begins before this component's first frame
  if (typeWriter* w = tr.get()) {
    w->counter = 5.f;
    w->Show = true;
  }
  str.clear();
  // One character per step: a whole UTF-8 sequence at a time, so a Cyrillic or Turkish letter
  // never shows half-written.
  for (size_t i = 0; i < x.size();) {
    const size_t n = std::min(SequenceLength(static_cast<unsigned char>(x[i])), x.size() - i);
    str.append(x, i, n);
    i += n;
    co_await eng::WaitForSeconds{0.01f};
    if (eng::Text* t = myt.get()) t->text = str;
    if (typeWriter* w = tr.get()) w->counter = 5.f;
  }
}
