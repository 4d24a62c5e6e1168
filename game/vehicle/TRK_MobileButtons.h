#pragma once
// Collects the on-screen pedals, buttons, steering wheel and tilt every frame and writes them into
// every player vehicle that is under control. Lays out the steering controls by steering method.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "game/common/TRK_Settings.h"

class TRK_CarControllerV3;
class TRK_UIController;
class TRK_UISteeringWheelController;

class TRK_MobileButtons : public eng::Component {
 public:
  std::shared_ptr<TRK_Settings> TRKSettingsInstance;
  std::vector<eng::Ref<TRK_CarControllerV3>> carControllers;
  eng::Ref<TRK_UIController> gasButton, brakeButton, leftButton, rightButton, handbrakeButton, NOSButton;
  eng::Ref<TRK_UISteeringWheelController> steeringWheel;
  eng::Ref<eng::GameObject> gearButton;
  float gasInput = 0.f, brakeInput = 0.f, leftInput = 0.f, rightInput = 0.f, steeringWheelInput = 0.f,
        handbrakeInput = 0.f, gyroInput = 0.f;
  float NOSInput = 1.f;
  eng::Vec3 orgBrakeButtonPos;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static float GetInput(const TRK_UIController* button);
  void ChangeCamera();
  void ChangeController(int index);
  void GetVehicles();

 private:
  TRK_Settings& Settings();
  int spawnSub_ = 0;
};
