#pragma once
// Keyboard and game-controller focus for the UI: arrow keys (or the d-pad) move a focus ring
// between the controls of the panels that are open, Enter (or pad A) works the focused control.
//
// A panel takes part when its object carries a FocusScope and is active. The controls are the
// interactable, active Selectables under every open scope; while a modal scope is open (a
// question, the options) only the one opened last counts. Without an open scope nothing has focus
// and the keys are the game's alone (driving).
//
// Moving: the nearest control whose centre lies in the pressed direction, with sideways distance
// counting double. A horizontal slider takes Left / Right itself (a tenth of its range, one step
// when whole numbers), as does a drop-down (the previous / next option). Enter clicks a button,
// flips a toggle and steps a drop-down to its next option.
//
// A modal scope that opens while the ring shows takes the focus at once (its top-left control, or
// the one the panel asks for with SetFocus), and gives it back to the control that had it when it
// closes, so a keyboard player lands where they left.
//
// The ring shows once a navigation key has been pressed and goes when the mouse or a finger
// presses, so pointer players never see it.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng {

class Selectable;

class FocusScope : public Component {
 public:
  bool modal = false;

  void OnEnable() override;
  void OnDisable() override;

  // The control focused before this modal scope took the focus.
  Ref<Selectable> returnFocus;
};

namespace UIFocus {
// One frame of navigation (UISystem::BeginFrame calls it after the pointers).
void Update();
// The focused control (null when none or the ring is hidden).
Selectable* Focused();
// Focus this control and show the ring (null: clear).
void SetFocus(Selectable* s);
// While suspended (a binding screen waiting for the player's new key) the keys and the pad move
// and press nothing.
void SetSuspended(bool on);
bool suspended();
// Forget everything (scene change, tests).
void Reset();
}  // namespace UIFocus

}  // namespace eng

namespace eng::ui {
using eng::FocusScope;
}  // namespace eng::ui
