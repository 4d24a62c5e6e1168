/*
 * Completes a dashboard at start and refreshes it every frame. Start clones the speed label three
 * times and adds two icons under the same parent; without a speed label none of these are made.
 * Two clones are handed to the truck's controller and to WheelSelector, while Update itself drives
 * the third one, the speed, the gauge fills and the icons.
 */
#include "game/vehicle/RPMCanvas.h"

#include <cmath>
#include <cstdio>

#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/common/Tags.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/vehicle/UIFan.h"
#include "game/vehicle/WheelSelector.h"
#include "game/vehicle/buttondikkat.h"

using namespace eng;

// Leaves out a leading zero: 0.25 becomes 3 tenths and reads ".3", while 12.34 reads "12.3". The
// sign is dropped when the value rounds to nothing, so -0.04 reads ".0".
std::string RPMCanvas::FormatDot0(float v) {
  if (!std::isfinite(v)) return "+.0";
  // Rounded half away from zero to one decimal, as the readout has always shown it.
  long tenths = std::lround(std::fabs(v) * 10.0);
  long whole = tenths / 10, dec = tenths % 10;
  std::string s = (v < 0 && tenths != 0) ? "-" : "";
  if (whole != 0) s += std::to_string(whole);
  s += '.';
  s += char('0' + dec);
  return s;
}

// Rounds down, so 59.9 shows 59 and -0.5 shows -1. Non-finite speeds are caught first because
// converting them to long is undefined.
std::string RPMCanvas::SpeedText(float kmh) {
  if (!std::isfinite(kmh)) return "0";
  return std::to_string(long(std::floor(kmh)));
}

// Needs speed to be set; Start checks that before calling. The scale, angles and position are set
// after SetParent so that they are relative to the label's parent. Returns null when the copy
// fails or carries no Text, and callers then skip that label.
Text* RPMCanvas::CopyLabel(Vec3 localEuler, Vec3 localPos) {
  Transform* parent = speed->transform()->parent();
  GameObject* copy = Instantiate(speed->gameObject(), speed->transform()->position(), Quat::Identity());
  if (!copy) return nullptr;
  copy->transform()->SetParent(parent, true);
  copy->transform()->SetLocalScale(Vec3::one());
  copy->transform()->SetLocalEulerAngles(localEuler);
  copy->transform()->SetLocalPosition(localPos);
  return copy->GetComponent<Text>();
}

void RPMCanvas::Start() {
  // The truck this dashboard reads.
  myc = transform()->root()->GetComponent<TRK_CarControllerV3>();
  if (!speed) return;
  Transform* parent = speed->transform()->parent();
  // Heat-rate readout.
  if (Text* t = CopyLabel({0, 0, 0}, {61, -510, 0})) {
    headMultipler = t;
    t->fontSize = 140;
  }
  // The "Danger" label, owned by the controller's heat warning.
  if (Text* t = CopyLabel({0, 0, 40}, {599, -37, 0})) {
    t->gameObject()->AddComponent<buttondikkat>();
    // The label goes to the controller on the tagged player object, which is looked up separately
    // from myc.
    if (GameObject* p = GameObject::FindWithTag(game::tags::Player))
      if (auto* c = p->GetComponent<TRK_CarControllerV3>()) c->dangerText = t;
    // A clone starts with the speed label's text, so it is blanked here.
    t->text = "";
    t->fontSize = 200;
    t->color = Color{1, 0, 0, 1};
  }
  // Drive label, owned by the drive selector.
  if (Text* t = CopyLabel({0, 0, 0}, {1206, -126, 0})) {
    t->fontSize = 200;
    t->text = "";
    if (GameObject* ts = GameObject::Find("TorqShift"))
      if (auto* ws = ts->GetComponent<WheelSelector>()) {
        ws->ckct = t;
        // Called after ckct is assigned, so the selector already holds the new label.
        ws->ChangeCekerText();
      }
  }
  GameObject* canvas = GameObject::Find(game::names::Canvas);
  // Without DashboardIcons on the canvas the icons are still created, but no texture is assigned
  // to them here.
  const DashboardIcons* icons = canvas ? canvas->GetComponent<DashboardIcons>() : nullptr;
  auto icon = [&](const char* n) {
    GameObject* go = GameObject::Create(n, gameObject()->scene());
    go->AddComponent<RectTransform>();
    go->transform()->SetParent(parent, false);
    return go;
  };
  // Fan icon, spinning while parked.
  {
    GameObject* go = icon("Fan");
    auto* img = go->AddComponent<RawImage>();
    go->AddComponent<UIFan>();
    img->color = Color{1, 1, 1, 0.5f};
    if (icons) img->texture = icons->FanIcon();
    go->transform()->SetLocalScale({3, 3, 3});
    go->transform()->SetLocalEulerAngles({0, 0, 0});
    go->transform()->SetLocalPosition({412, -297, 0});
    fano = go;
  }
  // Temperature icon.
  {
    GameObject* go = icon("Temperature");
    auto* img = go->AddComponent<RawImage>();
    img->color = Color{1, 1, 1, 1};
    if (icons) img->texture = icons->TempIcon();
    go->transform()->SetLocalScale({2.737487f, 2.737487f, 2.737487f});
    go->transform()->SetLocalEulerAngles({0, 0, 0});
    go->transform()->SetLocalPosition({-285, -514, 0});
    temper = img;
  }
}

void RPMCanvas::Update() {
  if (!myc) return;
  const TRK_CarControllerV3& c = *myc;
  // The images limit the fills to 0..1.
  if (Heat) Heat->fillAmount = c.EngineHeat / 500.f;
  // A maximum of zero or less shows an empty gauge and avoids the division.
  if (RPM) RPM->fillAmount = c.maxEngineRPM > 0.f ? c.engineRPM / c.maxEngineRPM : 0.f;
  // Speed.
  if (speed) {
    std::string s = SpeedText(c.speed);
    if (speed->text != s) speed->text = std::move(s);
  }
  // Without the heat-rate label the fan and temperature icons are not updated either.
  if (!headMultipler) return;
  if (c.ParkPos) {
    // Parked: always "- 5", whatever the real cooling rate.
    if (headMultipler->text != "- 5") headMultipler->text = "- 5";
    headMultipler->color = Color{0, 1, 0, 1};
    // Checking activeSelf first means SetActive is called on a change of state, not every frame.
    if (fano && !fano->activeSelf()) fano->SetActive(true);
    if (temper) temper->color = Color{0, 1, 0, 1};
  } else {
    // Heat gain per second at this gas.
    std::string s = "+" + FormatDot0(c.Heater * c.gasInput);
    // A Heater of 4 at half gas reads "+2.0", and a Heater of 1 at half gas reads "+.5".
    if (headMultipler->text != s) headMultipler->text = std::move(s);
    if (fano && fano->activeSelf()) fano->SetActive(false);
    // Red marks all-wheel mode and white the normal drive; both icon and number are recoloured
    // each frame, which also clears the green left from parking.
    Color col = c.applyEngineTorqueToExtraRearWheelColliders ? Color{1, 0, 0, 1} : Color{1, 1, 1, 1};
    if (temper) temper->color = col;
    headMultipler->color = col;
  }
}

ENG_REGISTER(RPMCanvas) {
  // These three are the parts Start does not look up, and Update tests each for null before using
  // it.
  r.field("Heat", &RPMCanvas::Heat).field("RPM", &RPMCanvas::RPM).field("speed", &RPMCanvas::speed);
  // Found at start: the truck and the heat read-out's parts.
  r.field("myc", &RPMCanvas::myc)
      .field("headMultipler", &RPMCanvas::headMultipler)
      .field("fano", &RPMCanvas::fano)
      .field("temper", &RPMCanvas::temper);
}
