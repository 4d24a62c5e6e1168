#pragma once
// Driving UI controls without a person: the headless runner's `tap` and `slide`, and tests.
// Everything goes through UISystem's normal pointer routing or the control's normal setter, so
// overlays that block the pointer, CanvasGroups and interactable flags count as they would for a
// player. Failures return false and log why.
#include <string>

#include "engine/math/Vec2.h"

namespace eng {
class GameObject;
}

namespace eng::ui {

// Pointer press and release at the centre of the object's rect. False (with a log line) when the
// object is missing, inactive, has no rect, or something else takes the pointer there.
bool Tap(GameObject* go);
// As a player moving the control to a value: a Slider gets the value (its events fire), a
// Dropdown chooses option int(value) (through its list when it is interactable), a Toggle is
// switched on for value >= 0.5 and off below. False when the object has none of these, or the
// control is not interactable (log line).
bool Slide(GameObject* go, float value);
// Held buttons: press at the control's centre (or at an offset from it, in screen pixels), move
// the held pointer by a screen-pixel delta, release. pointerId distinguishes fingers.
bool PointerDown(GameObject* go, Vec2 offset = {}, int pointerId = 0);
bool Drag(GameObject* go, Vec2 delta, int pointerId = 0);
bool PointerUp(GameObject* go, int pointerId = 0);
// The text the object's Text shows ("" when none; the text of a child Text when the object has
// none itself, as for a button's label).
std::string TextOf(GameObject* go);
// Centre of the object's rect in screen pixels (world-space canvases through the main camera).
bool ScreenCentre(GameObject* go, Vec2& out);

}  // namespace eng::ui
