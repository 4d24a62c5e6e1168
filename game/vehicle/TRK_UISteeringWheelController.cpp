/*
 * Turns finger movement around the wheel's centre into a clamped steering angle, and that angle
 * into the normalised input. Pointer events only store the touch position and the pressed flag;
 * the per-frame update does the turning, so several drag events within a frame collapse into the
 * last one. Setup waits for the first update in steering-wheel mode, and nothing here runs while
 * that mode is off.
 */
#include "game/vehicle/TRK_UISteeringWheelController.h"

#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

using namespace eng;

void TRK_UISteeringWheelController::Awake() {
  if (!TRKSettingsInstance) TRKSettingsInstance = TRK_Settings::Instance();
  if (!steeringWheelTexture) steeringWheelTexture = GetComponent<Image>();
}

void TRK_UISteeringWheelController::Init() {
  GameObject* go = steeringWheelTexture->gameObject();
  steeringWheelGameObject = go;
  steeringWheelRect = dynamic_cast<RectTransform*>(go->transform());
  steeringWheelCanvasGroup = go->GetComponent<CanvasGroup>();
  // Read once, so all later touch angles are measured around the place the wheel has now.
  steeringWheelCenter = go->transform()->position().xy();
  eventTrigger = go->GetComponent<EventTrigger>();
  if (!eventTrigger) eventTrigger = go->AddComponent<EventTrigger>();
  // The handlers test this reference before use, so an event arriving after the controller is gone
  // does nothing.
  Ref<TRK_UISteeringWheelController> self(this);
  eventTrigger->listeners(EventTriggerType::PointerDown).Subscribe([self](const PointerEventData& e) {
    if (self) self->PressDown(e.position);
  });
  eventTrigger->listeners(EventTriggerType::Drag).Subscribe([self](const PointerEventData& e) {
    if (self) self->Drag(e.position);
  });
  eventTrigger->listeners(EventTriggerType::EndDrag).Subscribe([self](const PointerEventData&) {
    if (self) self->Release();
  });
}

float TRK_UISteeringWheelController::TouchAngle(Vec2 pointer) const {
  return Vec2::Angle(Vec2::up(), pointer - steeringWheelCenter);
}

void TRK_UISteeringWheelController::PressDown(Vec2 pointer) {
  steeringWheelPressed = true;
  steeringWheelTouchPos = pointer;
  // Taking the reference angle at the press makes the first difference zero, so grabbing the rim
  // anywhere does not turn the wheel.
  steeringWheelTempAngle = TouchAngle(pointer);
}

void TRK_UISteeringWheelController::Drag(Vec2 pointer) { steeringWheelTouchPos = pointer; }

void TRK_UISteeringWheelController::Release() { steeringWheelPressed = false; }

void TRK_UISteeringWheelController::Update() {
  if (!TRKSettingsInstance || !TRKSettingsInstance->useSteeringWheelForSteering) return;
  // A set steeringWheelRect marks the setup as done and keeps the handlers from being subscribed
  // again.
  if (!steeringWheelRect && steeringWheelTexture) Init();
  SteeringWheelControlling();
  // Taken after the angle has moved, so input belongs to this frame: 100 of 270 degrees gives
  // 0.37.
  input = Mathf::Round(steeringWheelAngle / steeringWheelMaximumsteerAngle * 100.f) / 100.f;
}

void TRK_UISteeringWheelController::SteeringWheelControlling() {
  if (!steeringWheelCanvasGroup || !steeringWheelRect || !TRKSettingsInstance->useSteeringWheelForSteering) {
    if (steeringWheelGameObject) steeringWheelGameObject->SetActive(false);
    return;
  }
  if (steeringWheelGameObject && !steeringWheelGameObject->activeSelf()) steeringWheelGameObject->SetActive(true);
  if (steeringWheelPressed) {
    steeringWheelNewAngle = TouchAngle(steeringWheelTouchPos);
    // Inside the dead zone the wheel does not turn, but the reference angle still follows, so
    // leaving the zone does not jump.
    if (Vec2::Distance(steeringWheelTouchPos, steeringWheelCenter) > steeringWheelCenterDeadZoneRadius) {
      // The angle from up has no side, so the sign comes from the half touched. Clockwise on the
      // right, 30 to 50 adds 20; clockwise on the left, 50 to 30 subtracts -20, which also adds
      // 20.
      if (steeringWheelTouchPos.x > steeringWheelCenter.x) steeringWheelAngle += steeringWheelNewAngle - steeringWheelTempAngle;
      else steeringWheelAngle -= steeringWheelNewAngle - steeringWheelTempAngle;
    }
    steeringWheelAngle = Mathf::Clamp(steeringWheelAngle, -steeringWheelMaximumsteerAngle, steeringWheelMaximumsteerAngle);
    // Follows the finger even at the stop, so dragging back turns the wheel at once.
    steeringWheelTempAngle = steeringWheelNewAngle;
  } else if (!Mathf::Approximately(0.f, steeringWheelAngle)) {
    // With the default step, 50 goes to 30, then 10, and then snaps to 0.
    if (std::fabs(steeringWheelResetPosSpeed) > std::fabs(steeringWheelAngle)) {
      // Snap to centre; the picture catches up on the next frame.
      steeringWheelAngle = 0.f;
      return;
    }
    steeringWheelAngle = Mathf::MoveTowards(steeringWheelAngle, 0.f, steeringWheelResetPosSpeed);
  }
  steeringWheelRect->SetEulerAngles({0.f, 0.f, -steeringWheelAngle});
}

ENG_REGISTER(TRK_UISteeringWheelController) {
  r.field("steeringWheelGameObject", &TRK_UISteeringWheelController::steeringWheelGameObject)
      .field("steeringWheelTexture", &TRK_UISteeringWheelController::steeringWheelTexture)
      .field("steeringWheelMaximumsteerAngle", &TRK_UISteeringWheelController::steeringWheelMaximumsteerAngle)
      .field("steeringWheelResetPosSpeed", &TRK_UISteeringWheelController::steeringWheelResetPosSpeed)
      .field("steeringWheelCenterDeadZoneRadius", &TRK_UISteeringWheelController::steeringWheelCenterDeadZoneRadius)
      .field("input", &TRK_UISteeringWheelController::input)
      .field("steeringWheelAngle", &TRK_UISteeringWheelController::steeringWheelAngle);
}
