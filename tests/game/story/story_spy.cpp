/*
 * Records each LangThis call on a PanelSpy together with the typeWriter's name, avatar texture and
 * time, so tests can inspect them later.
 */
#include "tests/game/story/StoryFixture.h"

namespace storytest {

void PanelSpy::LangThis(std::string s) {
  typeWriter* w = GetComponent<typeWriter>();
  eng::RawImage* a = w ? w->avatar.get() : nullptr;
  asked.push_back({std::move(s), w ? w->Name : "", a ? a->texture.get() : nullptr, eng::Time::time});
}

}  // namespace storytest

using storytest::PanelSpy;
ENG_REGISTER(PanelSpy) { r.op("LangThis", &PanelSpy::LangThis).op("Writeit", &PanelSpy::Writeit); }
