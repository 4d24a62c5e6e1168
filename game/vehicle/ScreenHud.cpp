/*
 * Puts the driving read-outs on the screen and refreshes them every frame from the truck. Start
 * finds the truck by its player tag and the cab dashboard below it, then builds the labels and
 * bars; Update copies values one way and writes nothing back. Numbers and the warning come from
 * the truck, the heat rate and its colour from the dashboard, and the drive mode from the object
 * named "TorqShift". Without a truck the read-outs stay as they are.
 */
#include "game/vehicle/ScreenHud.h"

#include <cmath>

#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/common/Tags.h"
#include "game/vehicle/RPMCanvas.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/vehicle/WheelSelector.h"

using namespace eng;

namespace {

const Color kPanel{0.f, 0.f, 0.f, 0.45f};
const Color kTrack{0.2f, 0.2f, 0.22f, 0.9f};
const Color kRpm{0.95f, 0.75f, 0.2f, 1.f};
const Color kDanger{1.f, 0.15f, 0.1f, 1.f};

// A child rect of `parent` at (x, y) from its top-left corner, w x h canvas units.
GameObject* Box(Transform* parent, const char* name, float x, float y, float w, float h) {
  GameObject* go = GameObject::Create(name, parent->gameObject()->scene());
  auto* rt = go->AddComponent<RectTransform>();
  go->transform()->SetParent(parent, false);
  rt->anchorMin = rt->anchorMax = Vec2{0, 1};
  rt->pivot = Vec2{0, 1};
  // Anchor and pivot are both the top-left corner and canvas y grows upwards, so the distance down
  // is negated: a bar at y = 62 gets -62.
  rt->anchoredPosition = Vec2{x, -y};
  rt->sizeDelta = Vec2{w, h};
  return go;
}

Text* Label(Transform* parent, const char* name, float x, float y, float w, float h, int size, TextAnchor align) {
  auto* t = Box(parent, name, x, y, w, h)->AddComponent<Text>();
  t->fontSize = size;
  t->alignment = align;
  t->raycastTarget = false;
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  return t;
}

Image* Fill(Transform* parent, const char* name, float x, float y, float w, float h, Color c) {
  // The track is the parent and the coloured bar its child of equal size. Only the child is
  // returned, so callers change the amount and colour without touching the track.
  auto* back = Box(parent, name, x, y, w, h)->AddComponent<Image>();
  back->color = kTrack;
  back->raycastTarget = false;
  auto* fill = Box(back->transform(), "Fill", 0, 0, w, h)->AddComponent<Image>();
  fill->color = c;
  fill->raycastTarget = false;
  // A horizontally filled image shows the fraction fillAmount of its width: 0.5 on the 230-unit
  // engine-speed bar shows 115 units.
  fill->type = Image::Type::Filled;
  fill->fillMethod = Image::FillMethod::Horizontal;
  fill->fillAmount = 0.f;
  return fill;
}

// Assigns only when the text differs, so a steady value leaves the label untouched. Null labels
// are skipped here, which lets Update pass its references unchecked.
void SetText(Text* t, const std::string& s) {
  if (t && t->text != s) t->text = s;
}

}  // namespace

// The tests are ranked: park hides reverse, and reverse hides neutral. currentGear counts from 0,
// so first gear shows "D1" and currentGear 2 shows "D3".
std::string ScreenHud::LeverAndGear(const TRK_CarControllerV3& c) {
  if (c.ParkPos) return "P";
  if (c.reversele) return "R";
  if (c.NullPos) return "N";
  return "D" + std::to_string(c.currentGear + 1);
}

void ScreenHud::Start() {
  if (GameObject* p = GameObject::FindWithTag(game::tags::Player)) {
    myc = p->GetComponent<TRK_CarControllerV3>();
    // A dashboard that is already assigned is kept.
    if (!dashboard) dashboard = p->GetComponentInChildren<RPMCanvas>(true);
  }
  Transform* t = transform();
  auto* panel = GetComponent<Image>();
  if (!panel) panel = gameObject()->AddComponent<Image>();
  panel->color = kPanel;
  panel->raycastTarget = false;
  speedText = Label(t, "Speed", 10, 4, 110, 52, 44, TextAnchor::MiddleRight);
  unitText = Label(t, "Unit", 124, 22, 60, 30, 18, TextAnchor::MiddleLeft);
  unitText->text = "km/h";
  gearText = Label(t, "Gear", 186, 4, 60, 52, 38, TextAnchor::MiddleCenter);
  driveText = Label(t, "Drive", 246, 4, 50, 52, 20, TextAnchor::MiddleCenter);
  Label(t, "RpmCaption", 10, 60, 50, 20, 14, TextAnchor::MiddleLeft)->text = "RPM";
  rpmFill = Fill(t, "Rpm", 60, 62, 230, 16, kRpm);
  Label(t, "HeatCaption", 10, 86, 50, 20, 14, TextAnchor::MiddleLeft)->text = "HEAT";
  heatFill = Fill(t, "Heat", 60, 88, 150, 16, Color::white());
  heatText = Label(t, "HeatRate", 214, 84, 36, 24, 16, TextAnchor::MiddleLeft);
  dangerText = Label(t, "Danger", 248, 82, 50, 26, 16, TextAnchor::MiddleCenter);
  dangerText->color = kDanger;
  dangerText->fontStyle = FontStyle::Bold;
}

void ScreenHud::Update() {
  TRK_CarControllerV3* c = myc.get();
  if (!c) return;
  SetText(speedText.get(), RPMCanvas::SpeedText(c->speed));
  SetText(gearText.get(), LeverAndGear(*c));
  // A truck with no top engine speed shows an empty bar instead of dividing by zero.
  if (rpmFill) rpmFill->fillAmount = c->maxEngineRPM > 0.f ? c->engineRPM / c->maxEngineRPM : 0.f;
  // The bar is full at 500 heat units, so 250 fills half of it.
  if (heatFill) heatFill->fillAmount = c->EngineHeat / 500.f;
  RPMCanvas* d = dashboard.get();
  // The dashboard's colour for the heat (green in park, red in 6x6, white otherwise); its rate
  // read-out; its "Danger" while the warning is on.
  const Color heat = d && d->temper ? d->temper->color : Color::white();
  // The truck's warning label is the signal: any text in it means danger. The warning then
  // overrides the bar colour, while the heat rate keeps the dashboard's colour.
  const bool danger = c->dangerText && !c->dangerText->text.empty();
  if (heatFill) heatFill->color = danger ? kDanger : heat;
  if (heatText) {
    SetText(heatText.get(), d && d->headMultipler ? d->headMultipler->text : std::string());
    heatText->color = heat;
  }
  SetText(dangerText.get(), danger ? c->dangerText->text : std::string());
  if (GameObject* ts = GameObject::Find("TorqShift"))
    if (auto* ws = ts->GetComponent<WheelSelector>(); ws && ws->ckct) {
      SetText(driveText.get(), ws->ckct->text);
      Color dc = ws->ckct->color;
      // Opaque here even when the source label is faded, so the drive mode stays readable.
      dc.a = 1.f;
      driveText->color = dc;
    }
}

ENG_REGISTER(ScreenHud) {
  r.field("myc", &ScreenHud::myc)
      .field("dashboard", &ScreenHud::dashboard)
      .field("speedText", &ScreenHud::speedText)
      .field("gearText", &ScreenHud::gearText)
      .field("driveText", &ScreenHud::driveText)
      .field("heatText", &ScreenHud::heatText)
      .field("dangerText", &ScreenHud::dangerText)
      .field("rpmFill", &ScreenHud::rpmFill)
      .field("heatFill", &ScreenHud::heatFill);
}
