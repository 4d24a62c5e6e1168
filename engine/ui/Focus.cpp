/*
 * Moves a single UI focus between controls from key and pad presses. Open scopes put themselves in
 * a shared list, and each frame Update reads the input, settles whether the current focus still
 * holds, and then shows the ring, activates the control, steps its value or moves on. The
 * reachable controls are worked out afresh from the scopes and the UI system's selectables, so
 * none of those lists is kept between frames. Focus and ring visibility are separate: a pointer
 * press hides the ring but keeps the focused control for the next key press.
 */
#include "engine/ui/Focus.h"

#include <SDL2/SDL_gamecontroller.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"

namespace eng {

namespace {

struct FocusState {
  std::vector<Ref<FocusScope>> scopes;  // in the order they opened
  Ref<Selectable> focused;
  bool ringShown = false;
  bool suspended = false;
};

FocusState& F() {
  static FocusState s;
  return s;
}

// True for root itself as well as for anything below it.
bool Under(Transform* t, Transform* root) {
  for (; t; t = t->parent())
    if (t == root) return true;
  return false;
}

// The walk does not stop at the first match, so the outermost enabled canvas wins.
Canvas* RootCanvasOf(Transform* t) {
  Canvas* found = nullptr;
  for (; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) found = c;
  return found;
}

// Centre of a control on the screen, in pixels (a screen-space canvas's world units).
bool ScreenCentre(Selectable* s, Vec2& out) {
  auto* rt = dynamic_cast<RectTransform*>(s->transform());
  Canvas* c = rt ? RootCanvasOf(rt) : nullptr;
  if (!c || !c->isScreenSpace()) return false;
  Vec3 w[4];
  rt->GetWorldCorners(w);
  // Corners 0 and 2 are diagonal opposites, so their midpoint is the centre even when the control
  // is rotated.
  out = Vec2{(w[0].x + w[2].x) * 0.5f, (w[0].y + w[2].y) * 0.5f};
  return true;
}

// The controls the keys can reach now.
std::vector<Selectable*> Candidates() {
  std::vector<Selectable*> out;
  UISystem* ui = UISystem::Get();
  if (!ui) return out;
  std::vector<Transform*> roots;
  FocusScope* modal = nullptr;
  // Scopes are in opening order, so the last match is the modal opened most recently.
  for (const Ref<FocusScope>& r : F().scopes)
    if (FocusScope* s = r.get(); s && s->isActiveAndEnabled() && s->modal) modal = s;
  if (modal) {
    roots.push_back(modal->transform());
  } else {
    for (const Ref<FocusScope>& r : F().scopes)
      if (FocusScope* s = r.get(); s && s->isActiveAndEnabled()) roots.push_back(s->transform());
  }
  if (roots.empty()) return out;
  for (Selectable* s : ui->selectables()) {
    if (!s->isActiveAndEnabled() || !s->IsInteractable()) continue;
    Vec2 c;
    // Controls without a screen position are dropped here, which lets Neighbour and First ignore
    // ScreenCentre's result for the controls in the list.
    if (!ScreenCentre(s, c)) continue;
    for (Transform* r : roots)
      if (Under(s->transform(), r)) {
        out.push_back(s);
        // Open scopes can be nested; stopping at the first match keeps a control from being listed
        // twice.
        break;
      }
  }
  return out;
}

// The control nearest `from` in direction (dx, dy), or null.
Selectable* Neighbour(const std::vector<Selectable*>& all, Selectable* from, float dx, float dy) {
  Vec2 a;
  if (!ScreenCentre(from, a)) return nullptr;
  Selectable* best = nullptr;
  float bestScore = 1e30f;
  for (Selectable* s : all) {
    if (s == from) continue;
    Vec2 b;
    ScreenCentre(s, b);
    const float along = (b.x - a.x) * dx + (b.y - a.y) * dy;
    // Skips controls behind or level with the current one; the one-pixel margin absorbs rounding
    // in the layout.
    if (along <= 1.f) continue;
    const float side = std::fabs((b.x - a.x) * dy - (b.y - a.y) * dx);
    // Pressing right, a control 100 pixels straight ahead scores 100, while one 40 ahead and 40 to
    // the side scores 40 + 80 = 120, so the straight one wins.
    const float score = along + 2.f * side;
    if (score < bestScore) bestScore = score, best = s;
  }
  return best;
}

// The first control a player would look at: the top one, then the leftmost.
Selectable* First(const std::vector<Selectable*>& all) {
  Selectable* best = nullptr;
  Vec2 bp;
  for (Selectable* s : all) {
    Vec2 p;
    ScreenCentre(s, p);
    // Screen y grows upwards. Centres within a pixel in height count as one row: with (300, 500.5)
    // held as best, (100, 500) still replaces it because it is further left.
    if (!best || p.y > bp.y + 1.f || (std::fabs(p.y - bp.y) <= 1.f && p.x < bp.x)) best = s, bp = p;
  }
  return best;
}

bool KeyOrPad(KeyCode k, PadButton b) { return Input::GetKeyDown(k) || Input::GetPadButtonDown(b); }

bool Horizontal(const Slider& s) {
  return s.direction == Slider::Direction::LeftToRight || s.direction == Slider::Direction::RightToLeft;
}

// A slider or drop-down that takes this sideways step itself.
bool StepValue(Selectable* s, int step) {
  // A vertical slider falls through and returns false, so left and right move the focus away from
  // it.
  if (auto* sl = dynamic_cast<Slider*>(s); sl && Horizontal(*sl)) {
    const float unit = sl->wholeNumbers ? 1.f : (sl->maxValue - sl->minValue) * 0.1f;
    // On a right-to-left slider the right key lowers the value, so the handle follows the key.
    const float sign = sl->direction == Slider::Direction::RightToLeft ? -1.f : 1.f;
    sl->SetValue(sl->value() + unit * float(step) * sign);
    return true;
  }
  if (auto* dd = dynamic_cast<Dropdown*>(s); dd && !dd->options.empty()) {
    // Stops at the first and last option but still reports the step as taken, so the focus does
    // not leave the drop-down at either end.
    dd->SetValue(std::clamp(dd->value() + step, 0, int(dd->options.size()) - 1));
    return true;
  }
  return false;
}

// The drop-down wraps here, unlike in StepValue: with three options, index 2 goes to (2 + 1) % 3 =
// 0. Enter on a slider does nothing.
void Activate(Selectable* s) {
  if (auto* b = dynamic_cast<Button*>(s)) b->Press();
  else if (auto* t = dynamic_cast<Toggle*>(s)) t->SetIsOn(!t->isOn());
  else if (auto* dd = dynamic_cast<Dropdown*>(s); dd && !dd->options.empty())
    dd->SetValue((dd->value() + 1) % int(dd->options.size()));
}

}  // namespace

void FocusScope::OnEnable() {
  auto& v = F().scopes;
  // Removing an earlier entry before appending keeps each scope listed once and puts a reopened
  // one last, which is what makes it the top modal.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Ref<FocusScope>& r) { return !r || r.get() == this; }),
          v.end());
  v.emplace_back(this);
}

void FocusScope::OnDisable() {
  auto& v = F().scopes;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Ref<FocusScope>& r) { return !r || r.get() == this; }),
          v.end());
  // Focus goes back only while the ring shows and the old control is still active; a pointer
  // player's focus is left alone.
  if (Selectable* back = returnFocus.get(); back && modal && F().ringShown && back->isActiveAndEnabled())
    F().focused = back;
  returnFocus.reset();
}

namespace UIFocus {

void Update() {
  FocusState& f = F();
  // A pointer press hides the ring: the player is on the mouse or the touch screen.
  if (Input::GetMouseButtonDown(0)) f.ringShown = false;
  for (int i = 0; i < Input::touchCount(); ++i)
    if (Input::GetTouch(i).phase == TouchPhase::Began) f.ringShown = false;

  const bool up = KeyOrPad(Key::Up, SDL_CONTROLLER_BUTTON_DPAD_UP);
  const bool down = KeyOrPad(Key::Down, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  const bool left = KeyOrPad(Key::Left, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  const bool right = KeyOrPad(Key::Right, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  const bool enter = Input::GetKeyDown(Key::Return) || Input::GetKeyDown(SDLK_KP_ENTER) ||
                     Input::GetPadButtonDown(SDL_CONTROLLER_BUTTON_A);
  // Focus is dropped with the last scope, so the next panel to open starts from its first control.
  if (f.scopes.empty()) {
    f.focused.reset();
    return;
  }
  if (f.suspended) return;
  // A modal panel opened over the focused control takes the ring to its own first control.
  if (f.ringShown) {
    FocusScope* modal = nullptr;
    for (const Ref<FocusScope>& r : f.scopes)
      if (FocusScope* s = r.get(); s && s->isActiveAndEnabled() && s->modal) modal = s;
    Selectable* c = f.focused.get();
    if (modal && (!c || !Under(c->transform(), modal->transform()))) {
      // A control already stored is kept, so a second pass through here does not overwrite where
      // the player came from.
      if (!modal->returnFocus) modal->returnFocus = c;
      f.focused = First(Candidates());
    }
  }
  // A focused control that went away (its panel closed) loses the focus; the list of reachable
  // controls is only gathered on a key press, so idle frames cost nothing.
  if (Selectable* c = f.focused.get(); c && (!c->isActiveAndEnabled() || !c->IsInteractable())) f.focused.reset();
  if (!(up || down || left || right || enter)) return;
  const std::vector<Selectable*> all = Candidates();
  Selectable* cur = f.focused.get();
  // The focused control can be active yet out of reach, for instance outside the open modal scope.
  if (cur && std::find(all.begin(), all.end(), cur) == all.end()) cur = nullptr;
  if (!cur) f.focused.reset();
  if (all.empty()) return;

  if (!cur || !f.ringShown) {
    // The first key press only shows where the focus is.
    f.focused = cur ? cur : First(all);
    f.ringShown = true;
    return;
  }
  if (enter) {
    Activate(cur);
    return;
  }
  // A sideways press that changes a value ends here; otherwise the same press would also move the
  // focus.
  if ((left || right) && StepValue(cur, right ? 1 : -1)) return;
  // Presses on both axes in one frame make a diagonal; right beats left and up beats down.
  const float dx = right ? 1.f : left ? -1.f : 0.f, dy = up ? 1.f : down ? -1.f : 0.f;
  if (Selectable* n = Neighbour(all, cur, dx, dy)) f.focused = n;
}

Selectable* Focused() {
  FocusState& f = F();
  return f.ringShown ? f.focused.get() : nullptr;
}

// Reachability is not checked here; Update drops an unreachable control at the next navigation
// key.
void SetFocus(Selectable* s) {
  F().focused = s;
  F().ringShown = s != nullptr;
}

void SetSuspended(bool on) { F().suspended = on; }
bool suspended() { return F().suspended; }

// The scopes stay listed, because a panel that is still open registers only when it is enabled.
void Reset() {
  F().focused.reset();
  F().ringShown = false;
  F().suspended = false;
}

}  // namespace UIFocus

ENG_REGISTER(FocusScope) { r.field("modal", &FocusScope::modal); }

}  // namespace eng
