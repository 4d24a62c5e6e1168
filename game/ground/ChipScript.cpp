/*
 * Runs a debris piece's life as one coroutine, started once from Start with a random delay.
 */
#include "game/ground/ChipScript.h"

#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"

using namespace eng;

void ChipScript::Start() {
  // A whole number from 5 up to, not including, 19.
  waitTimer = float(Random::Range(5, 19));
  StartCoroutine(Drop());
}

Routine ChipScript::Drop() {
  co_await WaitForSeconds{waitTimer};
  // Keeps the world pose, so the piece falls from where it hung.
  transform()->SetParent(nullptr, true);
  if (!GetComponent<Rigidbody>()) gameObject()->AddComponent<Rigidbody>();
  co_await WaitForSeconds{3.f};
  Destroy(gameObject());
}

ENG_REGISTER(ChipScript) { r.field("waitTimer", &ChipScript::waitTimer).op("Drop", &ChipScript::Drop); }
