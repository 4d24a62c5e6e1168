#pragma once
// Calls into components of other subsystems through the registry, by operation name: the stage
// controller on "Canvas" (LevelFailed), the driver figure (ChangeGear), the cooling offer
// (IsReady). A missing operation is logged once per name, a missing stage controller each time it
// is called for (it is rare: a failed stage), and either is skipped, so a test level without a
// stage controller still drives.
#include <string_view>

#include "engine/core/GameObject.h"

namespace game::vehicle {

// Calls operation `op` on component `c` (nothing when c is null or has no such operation).
bool CallOp(eng::Component* c, std::string_view op, const eng::Value& arg = {});
// The component of registered type `type` on `go`, or null.
eng::Component* FindComponent(eng::GameObject* go, std::string_view type);
// `op` on the GameEngine component of the object named "Canvas".
bool CallStageController(std::string_view op);
// Reads a bool field of a component through the registry (false when absent).
bool ReadBoolField(eng::Component* c, std::string_view field);
// Writes a bool field of a component through the registry (false when absent).
bool WriteBoolField(eng::Component* c, std::string_view field, bool v);

}  // namespace game::vehicle
