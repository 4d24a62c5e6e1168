/*
 * Stores the new start count first, then lets the rating package act on it and settles any window
 * it shows with the other menu cards.
 */
#include "game/extras/GameManager.h"

#include "engine/prefs/PrefStore.h"
#include "game/extras/MenuCards.h"
#include "game/common/StoreKeys.h"

using namespace eng;

void GameManager::Start() { Init(); }

void GameManager::Init() {
  // A missing key reads as 0, so the first start counts as 1.
  const int count = PlayerPrefs::GetInt(game::keys::gameOpenCounter, 0) + 1;
  PlayerPrefs::SetInt(game::keys::gameOpenCounter, count);
  RatingPrompt* package = rateGame.get();
  if (!package) return;
  package->Init(count);
  if (package->starsShown()) {
    Ref<RatingPrompt> p = rateGame;
    auto hide = [p] {
      if (p && p->window()) p->window()->SetActive(false);
    };
    if (!menu_cards::Offer(menu_cards::Card::StarWindow, hide)) hide();
  }
}

ENG_REGISTER(GameManager) {
  r.field("rateGame", &GameManager::rateGame).op("Init", &GameManager::Init);
}
