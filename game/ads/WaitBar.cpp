#include "game/ads/WaitBar.h"

#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "game/ads/CallAndShowInterstitial.h"

ENG_REGISTER(WaitBar) {
  r.field("Bar", &WaitBar::Bar).accessor<float>("timer", [](const WaitBar& w) { return w.timer(); }, nullptr);
}

void WaitBar::Start() {
  timer_ = 0.f;
  if (Bar) Bar->fillAmount = 0.f;
}

void WaitBar::Update() {
  // Real time: the bar runs while the game is paused behind the end-of-stage menu.
  timer_ += eng::Time::unscaledDeltaTime / 10.f;
  if (Bar) Bar->fillAmount = timer_;
  if (timer_ >= 1.f)
    if (auto* gate = transform()->root()->gameObject()->GetComponent<CallAndShowInterstitial>()) gate->DoNext();
}
