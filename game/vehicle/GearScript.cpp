#include "game/vehicle/GearScript.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/ui/Selectable.h"
#include "game/common/Tags.h"
#include "game/vehicle/StageCalls.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;
using game::vehicle::CallOp;

void GearScript::Start() {
  if (GameObject* p = GameObject::FindWithTag(game::tags::Player)) myCar = p->GetComponent<TRK_CarControllerV3>();
  if (GameObject* d = GameObject::FindWithTag(game::tags::Driver)) Driver = d->GetComponentByTypeName("IKControl");
  if (!GearSlider) GearSlider = GetComponent<Slider>();
  ChangeGear();
}

void GearScript::ChangeGear() {
  // Ask the cooling offer on the root of this hierarchy whether an ad is ready.
  Component* ads = game::vehicle::FindComponent(transform()->root()->gameObject(), "RewardedAds");
  CallOp(ads, "IsReady");
  bool ready = game::vehicle::ReadBoolField(ads, "Ready");
  // A lever sound.
  if (!GearSounds.empty())
    if (AudioSource* a = GetComponent<AudioSource>())
      a->PlayOneShot(GearSounds[size_t(Random::Range(0, int(GearSounds.size())))]);
  // The knob takes the lever rounded down (2.7 is neutral).
  float v = GearSlider ? GearSlider->value() : 0.f;
  if (myCar) myCar->GearKnob(int(std::floor(v)));
  // The driver's hand goes to the knob.
  if (GameObject::FindWithTag(game::tags::Driver)) CallOp(Driver, "ChangeGear");
  // The cooling offer only in park and only with an ad ready.
  if (TimeSkipper) TimeSkipper->SetActive(v == 0.f && ready);
}

ENG_REGISTER(GearScript) {
  r.field("myCar", &GearScript::myCar)
      .field("GearSlider", &GearScript::GearSlider)
      .field("GearSounds", &GearScript::GearSounds)
      .field("TimeSkipper", &GearScript::TimeSkipper)
      .op("ChangeGear", &GearScript::ChangeGear);
}
