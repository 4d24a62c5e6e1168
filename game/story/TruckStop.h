#pragma once
// The shared part of the two scripted truck stops: the engine dies, smoke comes out, and Fesk and
// Kivro talk it over in five lines 2 s apart. 4 s after the last line the event's first child
// object is switched on; that child (set up by the level designer) carries the stage on. The
// truck is left stopped: neither engine nor control comes back here.
#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace game::story {

using ExchangeKeys = std::array<const char*, 5>;

// The stop itself (steps before the talk). False when the entry does not count.
bool StopTruck(bool& once, eng::Collider* other, eng::GameObject* smokeTemplate);
// The five lines, then the event's first child.
eng::Routine TalkItOver(eng::GameObject* event, ExchangeKeys keys);
// Switches on the first child of `event` (logged when it has none).
void ContinueStage(eng::GameObject* event);

}  // namespace game::story
