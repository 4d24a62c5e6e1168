/*
 * Counts starts in the preferences and offers the prompt when enough have passed; the answer
 * methods hide the panel, and two of them also store the key that makes Start() return early.
 */
#include "game/extras/RateScript.h"

#include "engine/prefs/PrefStore.h"
#include "engine/services/StoreLinks.h"
#include "game/extras/MenuCards.h"
#include "game/common/StoreKeys.h"

using namespace eng;

namespace {
void Hide(GameObject* panel) {
  if (panel) panel->SetActive(false);
}
}  // namespace

void RateScript::Start() {
  // Once refused or rated, never again; only the presence of the key counts.
  if (PlayerPrefs::HasKey(game::keys::neverrate)) return;
  const int starts = PlayerPrefs::GetInt(game::keys::Rater);
  // From 0, two starts store 1 and 2; the third reads 2 and offers the prompt.
  if (starts < 2) {
    PlayerPrefs::SetInt(game::keys::Rater, starts + 1);
  } else {
    Ref<GameObject> panel = rater;
    if (panel && menu_cards::Offer(menu_cards::Card::RatingPrompt, [panel] { Hide(panel.get()); })) panel->SetActive(true);
    // Runs even when the offer was refused, so the next try is three starts away.
    PlayerPrefs::SetInt(game::keys::Rater, 0);
  }
}

void RateScript::never() {
  PlayerPrefs::SetInt(game::keys::neverrate, 1);
  Hide(rater.get());
}

void RateScript::rate() {
  PlayerPrefs::SetInt(game::keys::neverrate, 1);
  Hide(rater.get());
  services::StoreLinks::Open(services::StoreApp::ThisGame);
}

// Stores nothing, so counting goes on.
void RateScript::later() { Hide(rater.get()); }

ENG_REGISTER(RateScript) {
  r.field("rater", &RateScript::rater)
      .op("never", &RateScript::never)
      .op("rate", &RateScript::rate)
      .op("later", &RateScript::later);
}
