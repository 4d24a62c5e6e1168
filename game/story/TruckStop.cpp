/*
 * The shared steps of a scripted stop: StopTruck halts the truck on the first valid entry,
 * TalkItOver plays five lines and then calls ContinueStage to switch on the event's first child.
 */
#include "game/story/TruckStop.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/common/Tags.h"
#include "game/story/Speakers.h"
#include "game/vehicle/TRK_CarControllerV3.h"

namespace game::story {

bool StopTruck(bool& once, eng::Collider* other, eng::GameObject* smokeTemplate) {
  if (once || !other || !other->gameObject()->CompareTag(tags::Player)) return false;
  // Set before the truck is looked up, so a stop that finds no controller is used up too.
  once = true;

  eng::GameObject* truck = eng::GameObject::FindWithTag(tags::Player);
  if (auto* car = truck ? truck->GetComponent<TRK_CarControllerV3>() : nullptr) {
    car->KillEngine();
    car->canControl = false;
  } else {
    eng::Debug::LogWarning("story: no vehicle controller on the object tagged \"Player\" to stop");
  }
  // Parented to the truck, so the smoke moves with it.
  if (truck && smokeTemplate)
    eng::Instantiate(smokeTemplate, truck->transform()->position(), eng::Quat::Identity(), truck->transform());
  SetSpeaker(Speaker::Fesk);
  return true;
}

eng::Routine TalkItOver(eng::GameObject* event, ExchangeKeys keys) {
  static constexpr Speaker kWho[5] = {Speaker::Fesk, Speaker::Kivro, Speaker::Fesk, Speaker::Kivro,
                                      Speaker::Fesk};
  for (int i = 0; i < 5; ++i) {
    // The lines start at 1, 3, 5, 7 and 9 s, and the stage goes on at 13 s.
    co_await eng::WaitForSeconds{i == 0 ? 1.f : 2.f};
    Say(kWho[i], keys[i]);
  }
  co_await eng::WaitForSeconds{4.f};
  ContinueStage(event);
}

void ContinueStage(eng::GameObject* event) {
  if (event->transform()->childCount() == 0) {
    eng::Debug::LogWarning("story: \"", event->name, "\" has no child to carry the stage on");
    return;
  }
  event->transform()->GetChild(0)->gameObject()->SetActive(true);
}

}  // namespace game::story
