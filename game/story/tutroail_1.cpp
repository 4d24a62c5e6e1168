/*
 * Guides the first drive with pointers on the gear lever and the drive selector. Start locks the
 * controls and shows the gear pointer, Update polls the lever until that pointer can go, and the
 * trigger opens the selector step once. The live pointer in gho doubles as the marker that the
 * gear step is still open.
 */
#include "game/story/tutroail_1.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/services/Analytics.h"
#include "game/common/Tags.h"
#include "game/story/ImlecKaydirici.h"
#include "game/story/Tutorials.h"
#include "game/vehicle/WheelSelector.h"

ENG_REGISTER(tutroail_1) {
  r.field("Gear", &tutroail_1::Gear)
      .field("wrench", &tutroail_1::wrench)
      .field("ceker", &tutroail_1::ceker)
      .field("wrenchb", &tutroail_1::wrenchb)
      .field("Handlegear", &tutroail_1::Handlegear)
      .field("HandleTorq", &tutroail_1::HandleTorq)
      .field("GearStartPos", &tutroail_1::GearStartPos)
      .field("GearEndPos", &tutroail_1::GearEndPos)
      .field("torqtutostart", &tutroail_1::torqtutostart)
      .field("torqtutotarget", &tutroail_1::torqtutotarget)
      .field("gho", &tutroail_1::gho)
      .field("torqanlat", &tutroail_1::torqanlat)
      .field("once", &tutroail_1::once)
      .field("myevent", &tutroail_1::myevent);
}

namespace {
using game::story::SetInteractable;

// The pointer goes under the start point first to take its scale there, then under the end
// point's parent, keeping its world pose, and starts at the start point.
eng::GameObject* PlaceSliderPointer(eng::GameObject* tmpl, eng::Transform* start, eng::Transform* end,
                                    eng::Vec3 scale) {
  eng::GameObject* p = game::story::MakePointer(tmpl, start, end);
  if (!p) return nullptr;
  p->transform()->SetParent(start, true);
  // The scale counts relative to the start point. The next reparenting keeps the resulting world
  // size, so the local scale under the new parent may differ from the value given here.
  p->transform()->SetLocalScale(scale);
  p->transform()->SetParent(end->parent(), true);
  // Reparenting kept the old world position, so the pointer is moved to the start point last.
  p->transform()->SetPosition(start->position());
  return p;
}
}  // namespace

void tutroail_1::Start() {
  SetInteractable(wrenchb.get(), false);
  SetInteractable(wrench.get(), false);
  SetInteractable(ceker.get(), false);
  // Without a pointer gho stays empty, and Update then never starts the gas pulse.
  gho = PlaceSliderPointer(Handlegear.get(), GearStartPos.get(), GearEndPos.get(), {1.f, 1.f, 1.f});
  if (auto* e = myevent.get()) e->TriggerEvent();
}

void tutroail_1::Update() {
  // Exactly drive: the lever's slider takes whole positions.
  if (Gear && Gear->value == 3.f && gho) {
    eng::Destroy(gho.get());
    // Clearing gho makes this step run once: leaving drive and returning to 3 does nothing more.
    gho = nullptr;
    game::story::PulseGas();
  }
}

void tutroail_1::OnTriggerEnter(eng::Collider* other) {
  if (once || !other || !other->gameObject()->CompareTag(game::tags::Player)) return;
  once = true;
  if (auto* t = torqanlat.get()) t->SetActive(true);
  eng::GameObject* shift = eng::GameObject::Find("TorqShift");
  // A missing selector is only logged; the control below still unlocks and its pointer still
  // appears.
  if (auto* selector = shift ? shift->GetComponent<WheelSelector>() : nullptr) selector->Tutorial = true;
  else eng::Debug::LogWarning("tutroail_1: no WheelSelector on \"TorqShift\"");
  SetInteractable(ceker.get(), true);
  // Not kept: the pointer stays for the rest of the stage.
  PlaceSliderPointer(HandleTorq.get(), torqtutostart.get(), torqtutotarget.get(), {2.692329f, 1.f, 1.f});
}
