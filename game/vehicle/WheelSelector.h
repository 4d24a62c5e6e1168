#pragma once
// The drive selector on "TorqShift": 0 rear drive (2x6), 1 all-wheel (6x6). Its label on the
// dashboard is given to it by the dashboard.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"

namespace eng {
class Slider;
class Text;
}  // namespace eng

class WheelSelector : public eng::Component {
 public:
  eng::Ref<eng::Slider> mys;
  eng::Ref<eng::Text> ckct;
  std::vector<std::shared_ptr<eng::AudioClip>> clicksounds;
  int tc = 4;  // the truck's wheel count
  bool Tutorial = false;

  void Start() override;
  // The drive key (and pad Y) flips the selector as a drag would.
  void Update() override;
  void WheelPick();
  void ChangeCekerText();
};
