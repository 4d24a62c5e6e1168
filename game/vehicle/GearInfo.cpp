/*
 * Start finds the truck by the player tag, and each frame Update has Label turn the controller's
 * state into the displayed text.
 */
#include "game/vehicle/GearInfo.h"

#include "engine/ui/Text.h"
#include "game/common/Tags.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;

void GearInfo::Start() {
  txt = GetComponent<Text>();
  if (GameObject* p = GameObject::FindWithTag(game::tags::Player)) myc = p->GetComponent<TRK_CarControllerV3>();
}

// Reverse is tested before the all-wheel "H", park before everything.
std::string GearInfo::Label(const TRK_CarControllerV3& c) {
  if (c.ParkPos) return "P";
  if (c.reversele) return "R";
  if (c.applyEngineTorqueToExtraRearWheelColliders) return "H";
  if (c.NullPos) return "N";
  // currentGear counts from zero, so index 0 shows as D1.
  return "D" + std::to_string(c.currentGear + 1);
}

void GearInfo::Update() {
  if (!txt || !myc) return;
  std::string l = Label(*myc);
  // The text is assigned only when it differs from what is shown.
  if (txt->text != l) txt->text = std::move(l);
}

ENG_REGISTER(GearInfo) { r.field("txt", &GearInfo::txt).field("myc", &GearInfo::myc); }
