/*
 * Alternates a stored flag at each start to decide whether the panel is due, then asks the menu
 * cards for permission before showing it.
 */
#include "game/extras/InAd.h"

#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/StoreLinks.h"
#include "game/extras/MenuCards.h"
#include "game/common/StoreKeys.h"

using namespace eng;

void InAd::Start() {
  // 1 means the panel was skipped last time and is due now.
  if (PlayerPrefs::GetInt(game::keys::InAd) != 1) {
    PlayerPrefs::SetInt(game::keys::InAd, 1);
  } else {
    // Cleared before the offer, so a refused panel loses its turn: this start stores 0, the next
    // stores 1, and the one after offers it again.
    PlayerPrefs::SetInt(game::keys::InAd, 0);
    Ref<GameObject> panel = InAdOb;
    if (panel && menu_cards::Offer(menu_cards::Card::CrossPromo, [panel] {
          if (panel) panel->SetActive(false);
        }))
      panel->SetActive(true);
  }
}

void InAd::Update() {
  if (Input::GetKeyDown(Key::Escape)) CloseAd();
}

void InAd::OpenUrl() { services::StoreLinks::Open(services::StoreApp::SisterGame); }

void InAd::CloseAd() {
  if (GameObject* panel = InAdOb.get()) panel->SetActive(false);
}

ENG_REGISTER(InAd) {
  r.field("InAdOb", &InAd::InAdOb).op("OpenUrl", &InAd::OpenUrl).op("CloseAd", &InAd::CloseAd);
}
