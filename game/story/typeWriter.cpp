#include "game/story/typeWriter.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "game/story/typeText.h"

ENG_REGISTER(typeWriter) {
  r.field("Show", &typeWriter::Show)
      .field("parentm", &typeWriter::parentm)
      .field("avatar", &typeWriter::avatar)
      .field("counter", &typeWriter::counter)
      .field("Kivro", &typeWriter::Kivro)
      .field("Fesk", &typeWriter::Fesk)
      .field("Telsiz", &typeWriter::Telsiz)
      .field("Name", &typeWriter::Name)
      .op("Writeit", &typeWriter::Writeit);
}

namespace {
void SetAlpha(eng::Graphic* g, float a) {
  if (g) g->color.a = a;
}
}  // namespace

void typeWriter::Start() {
  // Hidden until the first line.
  SetAlpha(avatar.get(), 0.f);
  SetAlpha(parentm.get(), 0.f);
}

void typeWriter::Writeit(std::string x) {
  // A newer line wins, also over one still in its 0.1 s wait.
  if (line_) StopCoroutine(line_);
  line_ = StartCoroutine(WriteLine(std::move(x)));
}

eng::Routine typeWriter::WriteLine(std::string x) {
  counter = 5.f;
  if (auto* old = GetComponent<typeText>()) {
    old->StopAllCoroutines();  // it would otherwise type once more before the end of the frame
    eng::Destroy(old);
  }
  co_await eng::WaitForSeconds{0.1f};
  line_ = 0;
  auto* t = gameObject()->AddComponent<typeText>();
  // Name is read now, after the wait: a speaker set during it speaks this line.
  t->StartCoroutine(t->writeDown(Name + x));
}

void typeWriter::Update() {
  const float dt = eng::Time::deltaTime;
  eng::RawImage* portrait = avatar.get();
  const float a = portrait ? portrait->color.a : 0.f;
  if (Show && a < 1.f) {
    const float up = eng::Mathf::Min(a + dt, 1.f);
    SetAlpha(portrait, up);
    SetAlpha(parentm.get(), up / 3.f);
  } else if (!Show && a > 0.f) {
    const float down = eng::Mathf::Max(a - dt, 0.f);
    SetAlpha(portrait, down);
    SetAlpha(parentm.get(), down / 3.f);
    if (auto* text = GetComponent<eng::Text>()) text->text.clear();
  }
  counter -= dt;
  if (counter < 0.f) Show = false;
}
