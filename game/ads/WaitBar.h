#pragma once
// A bar that fills over 10 s of real time (it runs on while the game is paused) and then carries
// out the pending dispatch of the CallAndShowInterstitial at the root of its hierarchy. While it
// stays active and full it dispatches again every frame.
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"

class WaitBar : public eng::Component {
 public:
  eng::Ref<eng::ui::Image> Bar;

  void Start() override;
  void Update() override;

  float timer() const { return timer_; }

 private:
  float timer_ = 0.f;  // the fill, 0..1
};
