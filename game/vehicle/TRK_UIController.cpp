/*
 * Turns an on-screen button's on/off state into a smooth value from 0 to 1. Pointer events only
 * set the pressed flag; Update moves the value up or down at rates read from the shared settings.
 * Those settings are fetched by whichever rate is needed first.
 */
#include "game/vehicle/TRK_UIController.h"

#include "engine/core/Time.h"
#include "game/vehicle/buttondikkat.h"

using namespace eng;

float TRK_UIController::sensitivity() {
  if (!TRKSettingsInstance) TRKSettingsInstance = TRK_Settings::Instance();
  return TRKSettingsInstance->UIButtonSensitivity;
}

float TRK_UIController::gravity() {
  if (!TRKSettingsInstance) TRKSettingsInstance = TRK_Settings::Instance();
  return TRKSettingsInstance->UIButtonGravity;
}

void TRK_UIController::OnPress() {
  pressing = true;
  // A tutorial pulse on this button has done its job once the player presses it.
  if (auto* p = GetComponent<buttondikkat>()) Destroy(p);
}

void TRK_UIController::OnRelease() { pressing = false; }
void TRK_UIController::OnPointerDown(const PointerEventData&) { OnPress(); }
void TRK_UIController::OnPointerUp(const PointerEventData&) { OnRelease(); }

// Clears the press as well, so a button hidden while held does not come back pressed.
void TRK_UIController::OnDisable() {
  input = 0.f;
  pressing = false;
}

void TRK_UIController::Ramp(float dt) {
  if (pressing) input += dt * sensitivity();
  else input -= dt * gravity();
  // With a sensitivity of 3, a 0.02 s frame adds 0.06. The clamp stops a long hold from building
  // up, so release takes effect at once.
  input = Mathf::Clamp01(input);
}

void TRK_UIController::Update() { Ramp(Time::deltaTime); }

ENG_REGISTER(TRK_UIController) {
  r.field("TRKSettingsInstance", &TRK_UIController::TRKSettingsInstance)
      .field("input", &TRK_UIController::input)
      .field("pressing", &TRK_UIController::pressing)
      .op("OnPress", &TRK_UIController::OnPress)
      .op("OnRelease", &TRK_UIController::OnRelease);
}
