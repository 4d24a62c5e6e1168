/*
 * Entering the trigger looks up the controller and raises a flag, Update cools through both, and
 * leaving lowers the flag while mc keeps its last value.
 */
#include "game/vehicle/EngineCooler.h"

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/common/Tags.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;

void EngineCooler::OnTriggerEnter(Collider* other) {
  if (!other || !other->gameObject()->CompareTag(game::tags::Player) || once) return;
  mc = other->gameObject()->GetComponent<TRK_CarControllerV3>();
  once = true;
}

void EngineCooler::OnTriggerExit(Collider* other) {
  if (other && other->gameObject()->CompareTag(game::tags::Player) && once) once = false;
}

void EngineCooler::Update() {
  // The heat is tested before the subtraction, so the last step may land just under the limit:
  // 40.1 with a 0.02 s frame becomes 39.7.
  if (once && mc && mc->EngineHeat > 40.f) mc->EngineHeat += Time::deltaTime * -20.f;
}

ENG_REGISTER(EngineCooler) { r.field("mc", &EngineCooler::mc).field("once", &EngineCooler::once); }
