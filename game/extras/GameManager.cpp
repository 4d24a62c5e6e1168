#include "game/extras/GameManager.h"

#include "engine/prefs/PrefStore.h"
#include "game/flow/StoreKeys.h"

using namespace eng;

void GameManager::Start() { Init(); }

void GameManager::Init() {
  const int count = PlayerPrefs::GetInt(flow::keys::gameOpenCounter, 0) + 1;
  PlayerPrefs::SetInt(flow::keys::gameOpenCounter, count);
  if (RatingPrompt* package = rateGame.get()) package->Init(count);
}

ENG_REGISTER(GameManager) {
  r.field("rateGame", &GameManager::rateGame).op("Init", &GameManager::Init);
}
