/*
 * Applies the drive slider to the player's truck and shows the result. WheelPick is the centre: it
 * plays a click, passes the slider step to the car, has the driver reach for the gear and
 * refreshes the label. Car and driver are looked up by tag at each pick, so a missing one just
 * skips its step.
 */
#include "game/vehicle/WheelSelector.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/common/ControlBindings.h"
#include "game/common/Tags.h"
#include "game/vehicle/StageCalls.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/vehicle/dikkatGecici.h"

using namespace eng;

namespace {
TRK_CarControllerV3* PlayerCar() {
  GameObject* p = GameObject::FindWithTag(game::tags::Player);
  return p ? p->GetComponent<TRK_CarControllerV3>() : nullptr;
}
}  // namespace

void WheelSelector::Start() {
  if (!mys) mys = GetComponent<Slider>();
  // Four wheels plus the extra rear ones: two extras give 6. This must precede WheelPick, whose
  // label prints tc.
  if (TRK_CarControllerV3* c = PlayerCar()) tc = int(c->ExtraRearWheelsCollider.size()) + 4;
  WheelPick();
}

void WheelSelector::Update() {
  // A locked or hidden slider ignores the key too.
  if (!mys || !mys->IsInteractable() || !mys->gameObject()->activeInHierarchy()) return;
  if (controls::Pressed(controls::Action::DriveToggle)) mys->SetValue(mys->value() >= 0.5f ? 0.f : 1.f);
}

void WheelSelector::WheelPick() {
  if (!clicksounds.empty())
    if (AudioSource* a = GetComponent<AudioSource>())
      a->PlayOneShot(clicksounds[size_t(Random::Range(0, int(clicksounds.size())))]);
  // Rounds down, so 0.9 still selects 0.
  int v = mys ? int(std::floor(mys->value())) : 0;
  if (TRK_CarControllerV3* c = PlayerCar()) c->ChangeWheel(v);
  if (GameObject* d = GameObject::FindWithTag(game::tags::Driver))
    game::vehicle::CallOp(d->GetComponentByTypeName("IKControl"), "ChangeGear");
  ChangeCekerText();
  // Clearing the flag makes this a one-time step: later picks neither hide the hint nor send the
  // event.
  if (Tutorial) {
    if (GameObject* t = GameObject::Find("tutotorqanlat")) t->SetActive(false);
    Tutorial = false;
    // The first tutorial's analytics tracker records the drive selection.
    if (GameObject* t1 = GameObject::Find("Tutorial_1")) t1->SendMessage("TriggerEvent");
  }
}

void WheelSelector::ChangeCekerText() {
  if (!ckct) return;
  // Restart a running pulse for a full second, else start a short one.
  if (auto* p = ckct->GetComponent<dikkatGecici>()) p->timer = 1.f;
  else ckct->gameObject()->AddComponent<dikkatGecici>();
  float v = mys ? mys->value() : 0.f;
  if (v != 0.f) {
    ckct->text = std::to_string(tc) + "x" + std::to_string(tc);
    ckct->color = Color{1, 0, 0, 1};
  } else {
    ckct->text = "2x" + std::to_string(tc);
    ckct->color = Color{0, 1, 0, 1};
  }
  // Must follow the branches, since both assign a colour with full alpha.
  ckct->color.a = 0.5f;
}

ENG_REGISTER(WheelSelector) {
  r.field("mys", &WheelSelector::mys)
      .field("ckct", &WheelSelector::ckct)
      .field("clicksounds", &WheelSelector::clicksounds)
      .field("tc", &WheelSelector::tc)
      .field("Tutorial", &WheelSelector::Tutorial)
      .op("WheelPick", &WheelSelector::WheelPick)
      .op("ChangeCekerText", &WheelSelector::ChangeCekerText);
}
