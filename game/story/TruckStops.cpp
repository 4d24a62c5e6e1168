/*
 * Turns a trigger entry into a stop and a talk for two stages. Each handler passes its once flag
 * by reference with its smoke template to StopTruck, and starts say() only when that returns true.
 */
#include "game/story/Stage16TruckStop.h"
#include "game/story/Stage4TruckStop.h"
#include "game/story/TruckStop.h"

ENG_REGISTER(Stage4TruckStop) {
  r.field("once", &Stage4TruckStop::once).field("smoke", &Stage4TruckStop::smoke).op("say", &Stage4TruckStop::say);
}

ENG_REGISTER(Stage16TruckStop) {
  r.field("once", &Stage16TruckStop::once)
      .field("uralsmoke", &Stage16TruckStop::uralsmoke)
      .op("say", &Stage16TruckStop::say);
}

void Stage4TruckStop::OnTriggerEnter(eng::Collider* other) {
  if (game::story::StopTruck(once, other, smoke.get())) StartCoroutine(say());
}

// Not a coroutine itself: it hands back the routine made by TalkItOver, which OnTriggerEnter
// starts.
eng::Routine Stage4TruckStop::say() {
  return game::story::TalkItOver(gameObject(), {"t28", "t29", "t30", "t31", "t32"});
}

void Stage16TruckStop::OnTriggerEnter(eng::Collider* other) {
  if (game::story::StopTruck(once, other, uralsmoke.get())) StartCoroutine(say());
}

eng::Routine Stage16TruckStop::say() {
  return game::story::TalkItOver(gameObject(), {"t80", "t81", "t82", "t83", "t84"});
}
