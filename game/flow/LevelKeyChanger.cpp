/*
 * Follows the canvas object, its GameEngine and NextLevel to an analytics tracker and overwrites
 * that tracker's event name.
 */
#include "game/flow/LevelKeyChanger.h"

#include "engine/core/Log.h"
#include "engine/services/Analytics.h"
#include "game/common/Tags.h"
#include "game/flow/GameEngine.h"

ENG_REGISTER(LevelKeyChanger) {}

void LevelKeyChanger::Start() {
  eng::GameObject* canvas = eng::GameObject::Find(game::names::Canvas);
  GameEngine* ge = canvas ? canvas->GetComponent<GameEngine>() : nullptr;
  // Each link is tested before the next is used, so a gap anywhere ends in the warning below.
  eng::AnalyticsEventTracker* tracker =
      ge && ge->NextLevel ? ge->NextLevel->GetComponent<eng::AnalyticsEventTracker>() : nullptr;
  if (!tracker) {
    eng::Debug::LogWarning("LevelKeyChanger \"", gameObject()->name,
                           "\": no analytics tracker on the GameEngine's NextLevel object");
    return;
  }
  tracker->eventName = gameObject()->name;
}
