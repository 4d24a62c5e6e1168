/*
 * Turns touch and tilt readings into driving inputs once per frame. Start either records the brake
 * button's place or, when the controller type is not Mobile, hides the controls and switches the
 * component off. While enabled, it keeps a list of vehicles, rebuilt when a player vehicle
 * announces itself. Update first arranges the controls from the steering flags in the shared
 * settings, then reads them and writes the results to the vehicles.
 */
#include "game/vehicle/TRK_MobileButtons.h"

#include "engine/input/Input.h"
#include "game/vehicle/TRK_Camera.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/vehicle/TRK_UIController.h"
#include "game/vehicle/TRK_UISteeringWheelController.h"

using namespace eng;

TRK_Settings& TRK_MobileButtons::Settings() {
  if (!TRKSettingsInstance) TRKSettingsInstance = TRK_Settings::Instance();
  return *TRKSettingsInstance;
}

// A button that is not wired reads as 0, so callers need no check of their own.
float TRK_MobileButtons::GetInput(const TRK_UIController* button) { return button ? button->input : 0.f; }

void TRK_MobileButtons::Start() {
  if (Settings().controllerType == ControllerType::Mobile) {
    // Must be saved before Update runs, because tilt steering moves the brake and the other two
    // layouts need this position to put it back.
    if (brakeButton) orgBrakeButtonPos = brakeButton->transform()->position();
    return;
  }
  // Not a touch set-up: no on-screen driving controls.
  for (auto* b : {gasButton.get(), brakeButton.get(), leftButton.get(), rightButton.get(), handbrakeButton.get(),
                  NOSButton.get()})
    if (b) b->gameObject()->SetActive(false);
  if (steeringWheel) steeringWheel->gameObject()->SetActive(false);
  if (gearButton) gearButton->SetActive(false);
  // Keeps Update from overwriting the vehicles' inputs with zeros when another control type is in
  // use.
  SetEnabled(false);
}

void TRK_MobileButtons::GetVehicles() {
  // Starting from empty keeps repeated calls from listing a vehicle twice. AI vehicles are listed
  // too; Update passes over them.
  carControllers.clear();
  for (TRK_CarControllerV3* c : FindObjectsOfType<TRK_CarControllerV3>()) carControllers.emplace_back(c);
}

void TRK_MobileButtons::OnEnable() {
  Ref<TRK_MobileButtons> self(this);
  spawnSub_ = TRK_CarControllerV3::OnTRKPlayerSpawned.Subscribe([self](TRK_CarControllerV3* c) {
    if (self && c && !c->AIController) self->GetVehicles();
  });
  // Picks up vehicles that spawned before the subscription above and so sent their signal unheard.
  GetVehicles();
}

void TRK_MobileButtons::OnDisable() {
  TRK_CarControllerV3::OnTRKPlayerSpawned.Unsubscribe(spawnSub_);
  spawnSub_ = 0;
}

void TRK_MobileButtons::ChangeCamera() {
  if (TRK_Camera* cam = FindObjectOfType<TRK_Camera>()) cam->ChangeCamera();
}

void TRK_MobileButtons::ChangeController(int index) {
  TRK_Settings& s = Settings();
  // Index 1 selects tilt and 2 the steering wheel; any other value clears both flags, which leaves
  // the left and right buttons. The layout follows at the next Update.
  s.useAccelerometerForSteering = index == 1;
  s.useSteeringWheelForSteering = index == 2;
}

void TRK_MobileButtons::Update() {
  TRK_Settings& s = Settings();
  auto show = [](const auto& ref, bool on) {
    if (ref && ref->gameObject()->activeSelf() != on) ref->gameObject()->SetActive(on);
  };
  // Layout by steering method.
  if (s.useSteeringWheelForSteering) {
    if (s.useAccelerometerForSteering) s.useAccelerometerForSteering = false;
    // Acts only on the change to this layout. The tilt branch hides the wheel, so coming back from
    // tilt passes through here and restores the brake's place.
    if (steeringWheel && !steeringWheel->gameObject()->activeSelf()) {
      steeringWheel->gameObject()->SetActive(true);
      if (brakeButton) brakeButton->transform()->SetPosition(orgBrakeButtonPos);
    }
    show(leftButton, false);
    show(rightButton, false);
  } else if (s.useAccelerometerForSteering) {
    if (s.useSteeringWheelForSteering) s.useSteeringWheelForSteering = false;
    // The brake takes the left button's place while the device is tilted to steer.
    if (brakeButton && leftButton) brakeButton->transform()->SetPosition(leftButton->transform()->position());
    show(steeringWheel, false);
    show(leftButton, false);
    show(rightButton, false);
  } else {
    show(steeringWheel, false);
    if (leftButton && !leftButton->gameObject()->activeSelf()) {
      if (brakeButton) brakeButton->transform()->SetPosition(orgBrakeButtonPos);
      leftButton->gameObject()->SetActive(true);
    }
    show(rightButton, true);
  }
  // Inputs.
  gasInput = GetInput(gasButton);
  brakeInput = GetInput(brakeButton);
  leftInput = GetInput(leftButton);
  rightInput = GetInput(rightButton);
  if (steeringWheel) steeringWheelInput = steeringWheel->input;
  gyroInput = s.useAccelerometerForSteering ? Input::acceleration().x * s.gyroSensitivity : 0.f;
  handbrakeInput = GetInput(handbrakeButton);
  // Boost rests at 1, not 0. Button values up to 0.4 still give 1, 0.6 gives 1.5 and a full press
  // gives 2.5.
  NOSInput = Mathf::Clamp(GetInput(NOSButton) * 2.5f, 1.f, 2.5f);
  // Feed every player vehicle under control. Vehicles that are gone drop out of the list.
  std::erase_if(carControllers, [](const Ref<TRK_CarControllerV3>& c) { return !c; });
  for (auto& ref : carControllers) {
    TRK_CarControllerV3* c = ref.get();
    if (!c->canControl || c->AIController) continue;
    c->gasInput = gasInput;
    c->brakeInput = brakeInput;
    // The sources add up, so left and right held fully together cancel to 0, while a full right
    // press plus 0.5 from the wheel gives 1.5.
    c->steerInput = rightInput - leftInput + steeringWheelInput + gyroInput;
    c->boostInput = NOSInput;
    c->handbrakeInput = handbrakeInput;
  }
}

ENG_REGISTER(TRK_MobileButtons) {
  r.field("gasButton", &TRK_MobileButtons::gasButton)
      .field("brakeButton", &TRK_MobileButtons::brakeButton)
      .field("leftButton", &TRK_MobileButtons::leftButton)
      .field("rightButton", &TRK_MobileButtons::rightButton)
      .field("handbrakeButton", &TRK_MobileButtons::handbrakeButton)
      .field("NOSButton", &TRK_MobileButtons::NOSButton)
      .field("steeringWheel", &TRK_MobileButtons::steeringWheel)
      .field("gearButton", &TRK_MobileButtons::gearButton)
      .op("ChangeCamera", &TRK_MobileButtons::ChangeCamera)
      .op("ChangeController", &TRK_MobileButtons::ChangeController)
      .op("GetVehicles", &TRK_MobileButtons::GetVehicles);
}
