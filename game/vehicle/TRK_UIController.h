#pragma once
// One on-screen pedal or button: its value ramps up at `sensitivity` per second while pressed and
// down at `gravity` per second when released (full after 1/3 s, empty after 1/5 s by default).
#include <memory>

#include "engine/core/GameObject.h"
#include "game/common/TRK_Settings.h"

class TRK_UIController : public eng::Component {
 public:
  std::shared_ptr<TRK_Settings> TRKSettingsInstance;
  float input = 0.f;
  bool pressing = false;

  float sensitivity();
  float gravity();

  void OnPointerDown(const eng::PointerEventData& e) override;
  void OnPointerUp(const eng::PointerEventData& e) override;
  void OnPress();
  void OnRelease();
  void OnDisable() override;
  void Update() override;
  // One frame of the ramp.
  void Ramp(float dt);
};
