/*
 * Turns pointer events and code calls into state changes on buttons, sliders, toggles and
 * dropdowns. The controls share one gate, IsInteractable, and a pressed flag that StateColor turns
 * into a tint. The value setters follow one order: tidy the input, compare it with the stored
 * value, store it raw, update the visuals, then fire the event. Enabling a control registers it
 * with UISystem and redraws it from the stored value without firing events. An open dropdown lives
 * on separate overlay objects, which the control itself has to remove.
 */
#include "engine/ui/Selectable.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace eng {

// ---- Selectable ------------------------------------------------------------------------------
bool Selectable::IsInteractable() const {
  // The control's own flag comes first, then the groups from this object upwards. A disabled group
  // is skipped entirely, its ignoreParentGroups included; an enabled one still applies its own
  // interactable before it cuts off the groups above.
  if (!interactable) return false;
  for (Transform* t = transform(); t; t = t->parent()) {
    auto* g = t->gameObject()->GetComponent<CanvasGroup>();
    if (!g || !g->enabled()) continue;
    if (!g->interactable) return false;
    if (g->ignoreParentGroups) break;
  }
  return true;
}

// Disabled wins over pressed, so a control switched off in mid-press shows the disabled colour at
// once.
Color Selectable::StateColor() const {
  Color c = !IsInteractable() ? colors.disabledColor : pressed_ ? colors.pressedColor : colors.normalColor;
  return c * colors.colorMultiplier;
}

Graphic* Selectable::ResolvedTargetGraphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

void Selectable::OnEnable() { UISystem::Install().AddSelectable(this); }

// The pressed flag and the tint are cleared here because the pointer-up may never reach a disabled
// control. White is the neutral tint, since the tint is multiplied into the graphic's colour.
void Selectable::OnDisable() {
  pressed_ = false;
  if (Graphic* g = ResolvedTargetGraphic()) g->SetStateTint(Color::white());
  if (UISystem* s = UISystem::Get()) s->RemoveSelectable(this);
}

void Selectable::OnPointerDown(const PointerEventData&) {
  if (IsInteractable()) pressed_ = true;
}
// Clears without asking IsInteractable: a control that became non-interactable while held must not
// stay pressed.
void Selectable::OnPointerUp(const PointerEventData&) { pressed_ = false; }

// ---- Button --------------------------------------------------------------------------------
void Button::OnPointerClick(const PointerEventData&) { Press(); }

// Clicks and direct calls both pass this check, so code cannot press a button the user could not.
void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke();
}

// ---- Slider --------------------------------------------------------------------------------
float Slider::Tidy(float v) const {
  // Limits given in reverse order are accepted: min 10 and max 0 clamp to 0..10.
  float lo = minValue < maxValue ? minValue : maxValue;
  float hi = minValue < maxValue ? maxValue : minValue;
  if (v != v) v = lo;  // NaN
  v = Mathf::Clamp(v, lo, hi);
  // Whole numbers round half to even, as the designers' tools did.
  if (wholeNumbers) v = std::nearbyint(v);
  // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  return v;
}

void Slider::SetValue(float v) {
  float t = Tidy(v);
  // An unchanged value fires no event but still redraws, because the limits or the direction may
  // have changed since the last call.
  if (t == value.raw()) {
    UpdateVisuals();
    return;
  }
  // Stored through raw(), since assigning to value would come back into this setter. It is stored
  // before the event fires, so listeners read the new value, and one that sets the same value
  // again stops at the comparison above.
  value.raw() = t;
  UpdateVisuals();
  onValueChanged.Invoke(Value(t));
}

void Slider::SetValueWithoutNotify(float v) {
  value.raw() = Tidy(v);
  UpdateVisuals();
}

// Also right for reversed limits: min 10, max 0 and value 7.5 give -2.5 / -10 = 0.25. Equal limits
// give 0 instead of a division by zero.
float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0.f;
  return Mathf::Clamp01((value.raw() - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * Mathf::Clamp01(t)); }

// Scene files load the raw value without the setter, so it is tidied here, with no event, when the
// slider is enabled.
void Slider::Refresh() {
  value.raw() = Tidy(value.raw());
  UpdateVisuals();
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  Refresh();
}

void Slider::UpdateVisuals() {
  const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  const int axis = vertical ? 1 : 0;
  const float t = normalizedValue();
  // Only the anchors change; the layout derives the rect from them. At t = 0.25 the fill spans
  // 0..0.25 of its parent along the axis, or 0.75..1 when reversed, and the full parent across it.
  if (RectTransform* f = fillRect.get()) {
    Vec2 lo = Vec2::zero(), hi = Vec2::one();
    if (reversed) lo[axis] = 1.f - t;
    else hi[axis] = t;
    f->anchorMin = lo;
    f->anchorMax = hi;
  }
  if (RectTransform* h = handleRect.get()) {
    Vec2 lo = Vec2::zero(), hi = Vec2::one();
    // Both anchors meet at one point on the axis, so the handle's length there comes from its
    // sizeDelta alone.
    lo[axis] = hi[axis] = reversed ? 1.f - t : t;
    h->anchorMin = lo;
    h->anchorMax = hi;
  }
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) SetFromScreenPoint(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
  if (IsInteractable()) SetFromScreenPoint(e.position);
}

void Slider::SetFromScreenPoint(Vec2 screen) {
  // The area the handle (or the fill) moves in; the slider's own rect when there is neither.
  RectTransform* area = nullptr;
  // The parent is measured, not the handle or fill itself, because those move with the value and
  // would shift the scale during a drag.
  if (RectTransform* h = handleRect.get()) area = eng::detail::ComponentAs<RectTransform>(h->parent());
  if (!area)
    if (RectTransform* f = fillRect.get()) area = eng::detail::ComponentAs<RectTransform>(f->parent());
  if (!area) area = eng::detail::ComponentAs<RectTransform>(transform());
  if (!area) return;
  Vec2 local;
  if (!UISystem::ScreenPointToLocalPointInRectangle(area, screen, local)) return;
  Rect r = area->rect();
  const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  float size = vertical ? r.height : r.width;
  if (size <= 0.f) return;
  // Local points are relative to the pivot, so the rect's minimum is subtracted. With width 200
  // and pivot 0.5, xMin is -100 and local x -50 gives 50 / 200 = 0.25, or 0.75 when reversed.
  // Points beyond the ends are clamped by SetNormalizedValue.
  float t = vertical ? (local.y - r.yMin()) / size : (local.x - r.xMin()) / size;
  if (reversed) t = 1.f - t;
  SetNormalizedValue(t);
}

// ---- Toggle --------------------------------------------------------------------------------
void Toggle::SetIsOn(bool on) {
  if (on == isOn.raw()) return;
  isOn.raw() = on;
  UpdateVisuals();
  onValueChanged.Invoke(Value(on));
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn.raw() = on;
  UpdateVisuals();
}

// Switches the graphic component on or off, not its object, so anything else on that object keeps
// running.
void Toggle::UpdateVisuals() {
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn.raw());
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn.raw());
}

// ---- Dropdown ------------------------------------------------------------------------------
void Dropdown::SetValue(int v) {
  int n = static_cast<int>(options.size());
  // Clamps to the options: with three of them, 5 becomes 2 and -1 becomes 0. An empty list gives
  // 0.
  int t = n == 0 ? 0 : (v < 0 ? 0 : (v >= n ? n - 1 : v));
  if (t == value.raw()) {
    RefreshShownValue();
    return;
  }
  value.raw() = t;
  RefreshShownValue();
  onValueChanged.Invoke(Value(t));
}

void Dropdown::SetValueWithoutNotify(int v) {
  int n = static_cast<int>(options.size());
  value.raw() = n == 0 ? 0 : (v < 0 ? 0 : (v >= n ? n - 1 : v));
  RefreshShownValue();
}

// The value stays as it is, but the caption may change: with an empty list and value 0, the first
// option added becomes the one shown.
void Dropdown::AddOptions(const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  RefreshShownValue();
}

// Resets the value to 0 without firing onValueChanged.
void Dropdown::ClearOptions() {
  options.clear();
  value.raw() = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  Text* cap = captionText.get();
  if (!cap) return;
  int v = value.raw();
  // A value that names no option, as with an empty list, blanks the caption.
  cap->text = v >= 0 && v < static_cast<int>(options.size()) ? options[static_cast<size_t>(v)] : std::string();
}

bool Dropdown::isExpanded() const { return list_.get() != nullptr; }

void Dropdown::OnEnable() {
  Selectable::OnEnable();
  RefreshShownValue();
}

void Dropdown::OnDisable() {
  // The overlays are not children of this object, so they would stay on screen if the control were
  // disabled without this.
  Hide();
  Selectable::OnDisable();
}

void Dropdown::OnPointerClick(const PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  if (isExpanded()) Hide();
  else Show();
}

namespace {
// Created without a parent, so the canvas is a root canvas and covers the screen.
GameObject* MakeOverlay(const std::string& name, int order) {
  GameObject* go = GameObject::Create(name);
  auto* c = go->AddComponent<Canvas>();
  c->renderMode = RenderMode::ScreenSpaceOverlay;
  c->sortingOrder = order;
  return go;
}
RectTransform* Child(GameObject* parent, const std::string& name) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  return go->AddComponent<RectTransform>();
}
}  // namespace

void Dropdown::Show() {
  if (isExpanded() || options.empty()) return;
  auto* rt = eng::detail::ComponentAs<RectTransform>(transform());
  if (!rt) return;
  Vec3 corners[4];
  rt->GetWorldCorners(corners);
  // The list opens in screen pixels right under the control (above it when there is no room),
  // on overlays above every other canvas, with a clear catcher behind that closes it.
  float x0 = corners[0].x, x1 = corners[2].x, y0 = corners[0].y, y1 = corners[2].y;
  // Under a screen-space canvas world positions already are pixels. A world-space canvas has to be
  // projected, and its corners may swap sides on the way, hence the min and max.
  if (Canvas* c = rt->canvas(); c && !c->isScreenSpace()) {
    Vec2 a, b;
    if (!UISystem::WorldToScreen(c, corners[0], a) || !UISystem::WorldToScreen(c, corners[2], b)) return;
    x0 = std::fmin(a.x, b.x), x1 = std::fmax(a.x, b.x), y0 = std::fmin(a.y, b.y), y1 = std::fmax(a.y, b.y);
  }
  const float rowH = std::fmax(20.f, y1 - y0);
  const float total = rowH * static_cast<float>(options.size());
  float top = y0;
  // With y0 = 100, y1 = 140 and five options, rows are 40 high and the list 200. It would end at
  // -100, so top becomes 340 and the last row's bottom rests on 140. If neither side has room, the
  // list stays below.
  if (top - total < 0.f && y1 + total <= static_cast<float>(Canvas::ScreenHeight())) top = y1 + total;

  // One order below the list, so rows get the click first and the catcher takes those that miss
  // them.
  GameObject* blocker = MakeOverlay("Blocker", 29999);
  RectTransform* full = Child(blocker, "Catcher");
  full->anchorMin = Vec2::zero();
  full->anchorMax = Vec2::one();
  full->sizeDelta = Vec2::zero();
  // The pointer hits graphics, so the catcher needs an Image even though it is fully transparent.
  auto* shade = full->gameObject()->AddComponent<Image>();
  shade->color = Color::clear();
  auto* closer = full->gameObject()->AddComponent<DropdownItem>();
  closer->owner = this;
  closer->closer = true;
  blocker_ = blocker;

  GameObject* list = MakeOverlay("Dropdown List", 30000);
  for (size_t i = 0; i < options.size(); ++i) {
    RectTransform* row = Child(list, "Item " + std::to_string(i) + ": " + options[i]);
    // Anchors and pivot at zero make anchoredPosition the row's bottom-left corner measured from
    // that of the screen. Pixels are written straight in as canvas units, which needs an overlay
    // scale factor of 1.
    row->anchorMin = row->anchorMax = Vec2::zero();
    row->pivot = Vec2::zero();
    row->sizeDelta = {x1 - x0, rowH};
    row->anchoredPosition = Vec2{x0, top - rowH * static_cast<float>(i + 1)};
    auto* bg = row->gameObject()->AddComponent<Image>();
    bg->color = static_cast<int>(i) == value.raw() ? Color{0.8f, 0.85f, 1.f, 1.f} : Color::white();
    auto* item = row->gameObject()->AddComponent<DropdownItem>();
    item->owner = this;
    item->index = static_cast<int>(i);
    RectTransform* label = Child(row->gameObject(), "Item Label");
    label->anchorMin = Vec2::zero();
    label->anchorMax = Vec2::one();
    label->sizeDelta = {-10.f, 0.f};
    auto* t = label->gameObject()->AddComponent<Text>();
    t->text = options[i];
    t->color = Color{0.2f, 0.2f, 0.2f, 1.f};
    t->alignment = TextAnchor::MiddleLeft;
    // The label covers most of the row; letting the pointer through leaves the click to the row,
    // which carries the DropdownItem.
    t->raycastTarget = false;
    if (Text* cap = captionText.get()) {
      t->font = cap->font;
      t->fontSize = cap->fontSize;
    }
  }
  list_ = list;
}

void Dropdown::Hide() {
  if (GameObject* l = list_.get()) Destroy(l);
  if (GameObject* b = blocker_.get()) Destroy(b);
  // Reset at once, so isExpanded is false whenever the destruction takes effect, and a second Hide
  // does nothing.
  list_.reset();
  blocker_.reset();
}

// Relies on Show making the rows direct children of the list in option order, so child i is option
// i.
GameObject* Dropdown::OptionObject(int i) const {
  GameObject* l = list_.get();
  if (!l || i < 0 || i >= l->transform()->childCount()) return nullptr;
  return l->transform()->GetChild(i)->gameObject();
}

void DropdownItem::OnPointerClick(const PointerEventData&) {
  Dropdown* d = owner.get();
  if (!d) return;
  // Picking the option already chosen fires no event but still closes the list; the catcher closes
  // it without touching the value.
  if (!closer) d->SetValue(index);
  d->Hide();
}

// ---- registration ----------------------------------------------------------------------------
ENG_REGISTER(ColorBlock) {
  r.field("normalColor", &ColorBlock::normalColor)
      .field("highlightedColor", &ColorBlock::highlightedColor)
      .field("pressedColor", &ColorBlock::pressedColor)
      .field("disabledColor", &ColorBlock::disabledColor)
      .field("colorMultiplier", &ColorBlock::colorMultiplier);
}

ENG_REGISTER(Selectable) {
  r.field("interactable", &Selectable::interactable)
      .field("targetGraphic", &Selectable::targetGraphic)
      .field("colors", &Selectable::colors);
}

ENG_REGISTER(Button) { r.base<Selectable>().field("onClick", &Button::onClick).op("Press", &Button::Press); }

// Loading the value field stores it raw, while a typed write to it and the SetValue op go through
// the setter and can fire onValueChanged.
ENG_REGISTER(Slider) {
  r.base<Selectable>()
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .field("direction", &Slider::direction)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("value", &Slider::value)
      .field("onValueChanged", &Slider::onValueChanged)
      .op("SetValue", &Slider::SetValue);
}

ENG_REGISTER(Toggle) {
  r.base<Selectable>()
      .field("isOn", &Toggle::isOn)
      .field("graphic", &Toggle::graphic)
      .field("onValueChanged", &Toggle::onValueChanged)
      .op("SetIsOn", &Toggle::SetIsOn);
}

ENG_REGISTER(Dropdown) {
  r.base<Selectable>()
      .field("options", &Dropdown::options)
      .field("value", &Dropdown::value)
      .field("captionText", &Dropdown::captionText)
      .field("onValueChanged", &Dropdown::onValueChanged)
      .op("SetValue", &Dropdown::SetValue)
      .op("Show", &Dropdown::Show)
      .op("Hide", &Dropdown::Hide);
}

ENG_REGISTER(DropdownItem) {
  r.field("owner", &DropdownItem::owner).field("index", &DropdownItem::index).field("closer", &DropdownItem::closer);
}

}  // namespace eng
