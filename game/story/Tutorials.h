#pragma once
// Small pieces both tutorials use.
namespace eng {
class Selectable;
}

namespace game::story {
// Locks or unlocks a control (nothing when it is missing).
void SetInteractable(eng::Selectable* control, bool on);
// Starts the endless attention pulse on the gas button "Gas", when the scene has one and it does
// not pulse already.
void PulseGas();
}  // namespace game::story
