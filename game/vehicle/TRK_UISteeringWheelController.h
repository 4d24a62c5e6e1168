#pragma once
// The on-screen steering wheel: turned by dragging around its centre, up to ±270°, and springing
// back by a fixed 20° per frame when released. `input` is the turn as -1..1 with two decimals.
#include <memory>

#include "engine/core/GameObject.h"
#include "game/common/TRK_Settings.h"

namespace eng {
class Image;
class RectTransform;
class CanvasGroup;
class EventTrigger;
}  // namespace eng

class TRK_UISteeringWheelController : public eng::Component {
 public:
  std::shared_ptr<TRK_Settings> TRKSettingsInstance;
  eng::Ref<eng::GameObject> steeringWheelGameObject;  // shown only in steering-wheel mode
  eng::Ref<eng::Image> steeringWheelTexture;
  float input = 0.f;
  float steeringWheelAngle = 0.f;  // degrees, positive clockwise
  float steeringWheelMaximumsteerAngle = 270.f;
  float steeringWheelResetPosSpeed = 20.f;  // degrees per frame, not per second
  float steeringWheelCenterDeadZoneRadius = 5.f;  // screen units
  eng::Ref<eng::RectTransform> steeringWheelRect;
  eng::Ref<eng::CanvasGroup> steeringWheelCanvasGroup;
  float steeringWheelTempAngle = 0.f, steeringWheelNewAngle = 0.f;
  bool steeringWheelPressed = false;
  eng::Vec2 steeringWheelCenter, steeringWheelTouchPos;
  eng::Ref<eng::EventTrigger> eventTrigger;

  void Awake() override;
  void Update() override;
  float GetSteeringWheelInput() const { return input; }
  bool isSteeringWheelPressed() const { return steeringWheelPressed; }

  // Pointer handlers (registered on the wheel object's event trigger).
  void PressDown(eng::Vec2 pointer);
  void Drag(eng::Vec2 pointer);
  void Release();
  // Angle in degrees between up and the touch as seen from the centre.
  float TouchAngle(eng::Vec2 pointer) const;
  void SteeringWheelControlling();

 private:
  void Init();
};
