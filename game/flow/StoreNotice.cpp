#include "game/flow/StoreNotice.h"

#include "engine/prefs/PrefStore.h"
#include "engine/services/OverlayWidgets.h"

namespace flow {

void ShowStoreNoticeIfNotSaving() {
  const eng::PrefStore& store = eng::PlayerPrefs::Store();
  if (store.saving()) return;
  // The log has the file and the cause; the player gets what it means for them.
  const char* text = store.heldElsewhere() ? "Progress will not be saved: the game is already running elsewhere"
                                           : "Progress will not be saved: the save file cannot be written";
  eng::services::ShowScreenNotice("StoreNotice", text, eng::Color(1.f, 0.35f, 0.3f, 1.f));
}

}  // namespace flow
