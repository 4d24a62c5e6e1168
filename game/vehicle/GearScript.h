#pragma once
// The on-screen gear lever (a slider: 0 park, 1 reverse, 2 neutral, 3 drive). Each move plays a
// lever sound, sets the truck's gear knob, moves the driver's hand to the knob and shows the
// cooling offer while parked with an ad ready.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"

namespace eng {
class Slider;
}
class TRK_CarControllerV3;

class GearScript : public eng::Component {
 public:
  eng::Ref<TRK_CarControllerV3> myCar;
  eng::Ref<eng::Slider> GearSlider;
  eng::Ref<eng::Component> Driver;  // the driver figure's inverse-kinematics component
  std::vector<std::shared_ptr<eng::AudioClip>> GearSounds;
  eng::Ref<eng::GameObject> TimeSkipper;  // the cooling offer control

  void Start() override;
  // The lever keys (and pad bumpers): one stop toward D or toward P, as a drag of the knob would.
  void Update() override;
  void ChangeGear();
};
