// Engine heat: build-up under gas, parked cooling, the danger warning and the overheating failure.
// Heat units: 0 cold, 450 the warning level, 500 the limit (no upper clamp).
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/vehicle/buttondikkat.h"

using namespace eng;

// First thing of the engine step. `_gasInput` is 0 with the engine off, during a gear change and
// while the limiter cuts, so those moments add no heat. A pedal held in park still heats.
void TRK_CarControllerV3::HeatStep(float step) {
  EngineHeat += step * _gasInput() * Heater;
  if (ParkPos) EngineHeat -= step * coolercount;
  EngineHeat = Mathf::Max(EngineHeat, 0.f);
}

// First thing of the frame. The label and the hint change only when the warning level is
// crossed, not every frame.
void TRK_CarControllerV3::HeatWarning() {
  if (EngineHeat > 500.f) {
    if (!onceWork) {
      engineRunning = false;
      fuelInput = 0.f;
      onceWork = true;
      FailLevel();
    }
    return;  // the label keeps its text
  }
  if (EngineHeat > 450.f) {
    // The warning step expects the dashboard to have given us the label.
    if (dangerText && dangerText->text != "Danger") {
      if (auto* p = dangerText->GetComponent<buttondikkat>()) p->SetEnabled(true);
      dangerText->text = "Danger";
      if (DikkatHandle) DikkatHandle->SetActive(true);
    }
    return;
  }
  if (dangerText && dangerText->text == "Danger") {
    if (auto* p = dangerText->GetComponent<buttondikkat>()) p->SetEnabled(true);
    dangerText->text = "";
    if (DikkatHandle) DikkatHandle->SetActive(false);
  }
}
