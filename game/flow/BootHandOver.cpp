#include "game/flow/BootHandOver.h"

#include "engine/core/Engine.h"
#include "game/flow/StoreNotice.h"

ENG_REGISTER(BootHandOver) { r.field("menuBuildIndex", &BootHandOver::menuBuildIndex); }

void BootHandOver::Start() {
  // Only while the boot scene is up (the ad set-up may already have moved this object into the
  // surviving scene by now, so the object's own scene says nothing).
  if (eng::Engine::Get().activeScene().buildIndex() != 0) return;
  flow::ShowStoreNoticeIfNotSaving();  // before the menu, and kept through every scene after it
  eng::Engine::Get().LoadScene(menuBuildIndex);
}
