/*
 * Teaches the winch by polling its state every frame. Start locks the controls and listens to the
 * slider, the trigger unlocks them and sets once, and Update then moves from button pulse to
 * pointer to finish. The slider listener only sets a flag; Update acts on it, so the ending runs
 * in one place.
 */
#include "game/story/tutorial_2.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PrefStore.h"
#include "game/common/Tags.h"
#include "game/common/StoreKeys.h"
#include "game/story/ImlecKaydirici.h"
#include "game/story/Tutorials.h"
#include "game/vehicle/buttondikkat.h"
#include "game/winch/Hooker.h"
#include "game/winch/TreeHookFinder.h"

ENG_REGISTER(tutorial_2) {
  r.field("wrenchb", &tutorial_2::wrenchb)
      .field("wrenchs", &tutorial_2::wrenchs)
      .field("once", &tutorial_2::once)
      .field("hook", &tutorial_2::hook)
      .field("searcher", &tutorial_2::searcher)
      .field("HookObj", &tutorial_2::HookObj)
      .field("hooker", &tutorial_2::hooker)
      .field("objStart", &tutorial_2::objStart)
      .field("objTarget", &tutorial_2::objTarget)
      .field("hookShow", &tutorial_2::hookShow)
      .op("kaydirmaCagir", &tutorial_2::kaydirmaCagir);
}

namespace {
using game::story::SetInteractable;
}  // namespace

void tutorial_2::Start() {
  SetInteractable(wrenchb.get(), false);
  SetInteractable(wrenchs.get(), false);
  // The listener captures this, so it must not outlive the component; OnDestroy removes it by the
  // id kept here.
  if (eng::Slider* s = wrenchs.get())
    listener_ = s->onValueChanged.listeners.Subscribe([this](const eng::Value& v) {
      if (v.AsFloat() == 1.f) pulledToFull_ = true;
    });
}

void tutorial_2::OnDestroy() {
  if (eng::Slider* s = wrenchs.get(); s && listener_) s->onValueChanged.listeners.Unsubscribe(listener_);
  // Zero means no subscription, so a repeated call would not unsubscribe twice.
  listener_ = 0;
}

void tutorial_2::OnTriggerEnter(eng::Collider* other) {
  if (once || !other || !other->gameObject()->CompareTag(game::tags::Player)) return;
  once = true;
  if (auto* show = hookShow.get()) show->SetActive(true);
  SetInteractable(wrenchb.get(), true);
  SetInteractable(wrenchs.get(), true);
}

void tutorial_2::Update() {
  const bool connected = hook && hook->Connected;
  const bool searching = searcher && searcher->Searching;
  eng::GameObject* button = wrenchb ? wrenchb->gameObject() : nullptr;

  // Reached the volume but not winching yet: the button asks to be pressed.
  const bool fullPower = (wrenchs && wrenchs->value() == 1.f) || std::exchange(pulledToFull_, false);
  // After the volume is reached, this return also holds back the ending: power at 1 with neither a
  // search nor a cable does not finish the tutorial.
  if (once && !connected && !searching) {
    if (button && !button->GetComponent<buttondikkat>()) button->AddComponent<buttondikkat>();
    return;
  }

  if (auto* pulse = button ? button->GetComponent<buttondikkat>() : nullptr) {
    pulse->SetEnabled(false);  // no last pulse step before it goes at the end of the frame
    eng::Destroy(pulse);
    button->transform()->SetLocalScale({1.f, 1.f, 1.f});
    if (auto* show = hookShow.get()) show->SetActive(false);
  }
  // The stored reference keeps this to one pointer. If none could be made it stays empty, and the
  // next connected frame tries again.
  if (connected && !hooker) hooker = kaydirmaCagir();
  // Exactly full power: the slider's end, not a value close to it.
  if (fullPower) {
    game::story::PulseGas();
    game::keys::OpenProgress(2, 0);  // opens level 2, never lowers what is open there
    // The pointer was parented under the slider target's parent, so it is destroyed explicitly
    // along with this object.
    if (auto* p = hooker.get()) eng::Destroy(p);
    hooker = nullptr;
    eng::Destroy(gameObject());
  }
}

eng::GameObject* tutorial_2::kaydirmaCagir() {
  eng::GameObject* p = game::story::MakePointer(HookObj.get(), objStart.get(), objTarget.get());
  if (!p) return nullptr;
  p->transform()->SetParent(objTarget->parent(), true);
  // Scale is set after the parent, because reparenting with the world pose kept would rewrite a
  // local scale set earlier.
  p->transform()->SetLocalScale({2.289565f, 2.28957f, 2.28957f});
  p->transform()->SetPosition(objStart->position());
  return p;
}
