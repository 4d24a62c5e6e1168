/*
 * Gives tutorial steps two helpers that tolerate missing objects; the pulse component itself marks
 * a gas button that already pulses.
 */
#include "game/story/Tutorials.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "game/vehicle/buttondikkat.h"

namespace game::story {

void SetInteractable(eng::Selectable* control, bool on) {
  if (control) control->interactable = on;
}

void PulseGas() {
  eng::GameObject* gas = eng::GameObject::Find("Gas");
  if (gas && !gas->GetComponent<buttondikkat>()) gas->AddComponent<buttondikkat>();
}

}  // namespace game::story
