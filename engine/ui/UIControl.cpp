/*
 * Operates controls from code by finding a point on the screen and feeding press, move and release
 * events to UISystem. Reachable is the common gate: it lays the UI out, computes the point and
 * checks that the pointer would hit the expected handler there. Tap and PointerDown then press at
 * that point, while Slide assigns sliders directly and uses Tap for toggles and drop-downs. Drag
 * and PointerUp keep no state of their own; they ask UISystem where the held pointer is.
 */
#include "engine/ui/UIControl.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace eng::ui {

namespace {
// Pointer ids of driven pointers, clear of the mouse (-1) and real fingers (0, 1, ...).
constexpr int kTapId = 100000;
// Added to the caller's pointerId, so finger 0 is 100001 and a Tap during a hold does not disturb
// it. Ids must not be negative: -1 would land on kTapId.
constexpr int kHeldBase = 100001;

std::string NameOf(GameObject* go) { return go ? "\"" + go->name + "\"" : std::string("(nothing)"); }

// Whether a pointer at the control's centre reaches it; logs why not.
bool Reachable(const char* what, GameObject* go, Vec2 offset, Vec2& at) {
  if (!go) {
    Debug::LogWarning(what, ": no object");
    return false;
  }
  if (!go->activeInHierarchy()) {
    Debug::LogWarning(what, ": ", NameOf(go), " is not active");
    return false;
  }
  if (!eng::detail::ComponentAs<RectTransform>(go->transform())) {
    Debug::LogWarning(what, ": ", NameOf(go), " is not a UI element (no RectTransform)");
    return false;
  }
  UISystem& sys = UISystem::Install();
  // Corners and picking depend on current rects, so pending layout has to be done before the point
  // is computed.
  sys.LayoutAll();
  if (!ScreenCentre(go, at)) {
    Debug::LogWarning(what, ": ", NameOf(go), " is not on screen");
    return false;
  }
  // Applied before Pick, so the point that is tested is the one that gets pressed.
  at += offset;
  GameObject* want = UISystem::FindHandler(go);
  if (!want) {
    Debug::LogWarning(what, ": nothing on ", NameOf(go), " takes the pointer");
    return false;
  }
  GameObject* got = sys.Pick(at);
  // Compared with the handler found for go, not with go itself, since the handler is what Pick is
  // expected to return.
  if (got != want) {
    Debug::LogWarning(what, ": ", NameOf(go), " at (", at.x, ", ", at.y, ") is covered by ",
                      got ? NameOf(got) : std::string("nothing that takes the pointer (or nothing there)"));
    return false;
  }
  return true;
}

bool Usable(const char* what, GameObject* go, Selectable* s) {
  // An object without a Selectable passes, as it has no interactable state to consult.
  if (s && !s->IsInteractable()) {
    Debug::LogWarning(what, ": ", NameOf(go), " is not interactable");
    return false;
  }
  return true;
}
}  // namespace

bool ScreenCentre(GameObject* go, Vec2& out) {
  auto* rt = go ? eng::detail::ComponentAs<RectTransform>(go->transform()) : nullptr;
  if (!rt) return false;
  Vec3 c[4];
  rt->GetWorldCorners(c);
  // The midpoint of two opposite corners is the centre even when the rect is rotated.
  Vec3 mid = (c[0] + c[2]) * 0.5f;
  return UISystem::WorldToScreen(rt->canvas(), mid, out);
}

bool Tap(GameObject* go) {
  Vec2 at;
  if (!Reachable("tap", go, {}, at)) return false;
  GameObject* handler = UISystem::FindHandler(go);
  // A player's tap on a disabled control still lands (and does nothing); say so.
  bool usable = Usable("tap", go, handler->GetComponent<Selectable>());
  UISystem& sys = UISystem::Install();
  sys.PointerPress(kTapId, at);
  // Released where it was pressed, which is what makes the pair a click. The events are sent even
  // when usable is false; just the result differs.
  sys.PointerRelease(kTapId, at);
  return usable;
}

bool Slide(GameObject* go, float value) {
  if (!go) {
    Debug::LogWarning("slide: no object");
    return false;
  }
  auto* slider = go->GetComponent<Slider>();
  auto* toggle = go->GetComponent<Toggle>();
  auto* drop = go->GetComponent<Dropdown>();
  if (!slider && !toggle && !drop) {
    Debug::LogWarning("slide: ", NameOf(go), " has no slider, toggle or drop-down");
    return false;
  }
  Vec2 at;
  if (!Reachable("slide", go, {}, at)) return false;
  if (slider) {
    if (!Usable("slide", go, slider)) return false;
    // The assignment runs SetValue, which clamps and rounds, so true does not mean the slider
    // holds exactly this number.
    slider->value = value;
    return true;
  }
  if (toggle) {
    if (!Usable("slide", go, toggle)) return false;
    bool want = value >= 0.5f;
    // A tap flips the toggle, so one already in the wanted state must be left alone.
    if (toggle->isOn() == want) return true;
    return Tap(go);  // a tap switches it, through the pointer like a finger
  }
  if (!Usable("slide", go, drop)) return false;
  // Rounded to the nearest index: 1.6 chooses option 2.
  int i = static_cast<int>(std::lround(value));
  if (i < 0 || i >= static_cast<int>(drop->options.size())) {
    Debug::LogWarning("slide: ", NameOf(go), " has no option ", i, " (", drop->options.size(), " options)");
    return false;
  }
  // Open the list and tap the option, as a player does.
  if (!drop->isExpanded() && !Tap(go)) return false;
  // Option objects exist while the list is open, so this lookup has to follow the tap that opens
  // it.
  GameObject* item = drop->OptionObject(i);
  if (!item) {
    Debug::LogWarning("slide: the list of ", NameOf(go), " did not open");
    return false;
  }
  return Tap(item);
}

bool PointerDown(GameObject* go, Vec2 offset, int pointerId) {
  Vec2 at;
  if (!Reachable("pointer down", go, offset, at)) return false;
  UISystem::Install().PointerPress(kHeldBase + pointerId, at);
  return true;
}

bool Drag(GameObject* go, Vec2 delta, int pointerId) {
  UISystem& sys = UISystem::Install();
  // The pointer id selects what is dragged; go serves the log message.
  GameObject* held = sys.PressedObject(kHeldBase + pointerId);
  if (!held) {
    Debug::LogWarning("drag: pointer ", pointerId, " is not held down", go ? " on " + NameOf(go) : "");
    return false;
  }
  Vec2 now;
  if (!sys.PointerPosition(kHeldBase + pointerId, now)) return false;
  // Relative to the last position, so two drags by (10, 0) move the pointer 20 pixels in total.
  sys.PointerMove(kHeldBase + pointerId, now + delta);
  return true;
}

bool PointerUp(GameObject* go, int pointerId) {
  UISystem& sys = UISystem::Install();
  Vec2 now;
  if (!sys.PointerPosition(kHeldBase + pointerId, now) || !sys.PressedObject(kHeldBase + pointerId)) {
    Debug::LogWarning("pointer up: pointer ", pointerId, " is not held down", go ? " on " + NameOf(go) : "");
    return false;
  }
  // Releases at the last position, so after a drag off the control the release lands elsewhere.
  sys.PointerRelease(kHeldBase + pointerId, now);
  return true;
}

std::string TextOf(GameObject* go) {
  if (!go) return {};
  if (auto* t = go->GetComponent<Text>()) return t->displayedText();
  if (auto* t = go->GetComponentInChildren<Text>(true)) return t->displayedText();
  return {};
}

}  // namespace eng::ui
