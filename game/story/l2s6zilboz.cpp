#include "game/story/l2s6zilboz.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/common/Tags.h"
#include "game/ground/TRK_WheelCollider.h"
#include "game/story/Speakers.h"
#include "game/story/TruckStop.h"
#include "game/vehicle/TRK_CarControllerV3.h"

ENG_REGISTER(l2s6zilboz) {
  r.field("carc", &l2s6zilboz::carc)
      .field("once", &l2s6zilboz::once)
      .field("crashSound", &l2s6zilboz::crashSound)
      .op("carboz", &l2s6zilboz::carboz);
}

namespace {
// A wheel folded under the truck: leaning in hard and shrunk to a stub.
void Collapse(TRK_WheelCollider* w) {
  if (!w) return;
  w->camber = 20.f;
  if (eng::WheelCollider* wc = w->wheelCollider()) wc->radius = 0.2f;
}
}  // namespace

void l2s6zilboz::Start() {
  eng::GameObject* truck = eng::GameObject::FindWithTag(game::tags::Player);
  carc = truck ? truck->GetComponent<TRK_CarControllerV3>() : nullptr;
  if (!carc) eng::Debug::LogWarning("l2s6zilboz: no vehicle controller on the object tagged \"Player\"");
}

void l2s6zilboz::OnTriggerEnter(eng::Collider* other) {
  // Only the truck's own root collider: a wheel or a trailer passing through does not count.
  if (once || !other || !carc || other->gameObject() != carc->gameObject()) return;
  once = true;
  StartCoroutine(carboz());
}

eng::Routine l2s6zilboz::carboz() {
  if (auto* source = GetComponent<eng::AudioSource>(); source && crashSound) source->PlayOneShot(crashSound);

  if (TRK_CarControllerV3* car = carc.get()) {
    Collapse(car->RearRightWheelCollider.get());
    Collapse(car->RearLeftWheelCollider.get());
    // The first two extra rear axles' wheels, as many as the truck has.
    for (size_t i = 0; i < car->ExtraRearWheelsCollider.size() && i < 2; ++i)
      Collapse(car->ExtraRearWheelsCollider[i].get());
    car->engineTorque = 0.f;
  }

  co_await eng::WaitForSeconds{2.f};
  if (TRK_CarControllerV3* car = carc.get()) car->canControl = false;

  co_await eng::WaitForSeconds{2.f};
  if (TRK_CarControllerV3* car = carc.get()) {
    eng::Rigidbody* body = car->rigid ? car->rigid.get() : car->GetComponent<eng::Rigidbody>();
    if (body) body->isKinematic = true;
  }

  co_await eng::WaitForSeconds{1.f};
  game::story::Say(game::story::Speaker::Fesk, "m29");

  co_await eng::WaitForSeconds{4.f};
  game::story::ContinueStage(gameObject());
}
