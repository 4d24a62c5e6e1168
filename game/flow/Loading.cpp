#include "game/flow/Loading.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/res/SceneFile.h"
#include "game/flow/LevelTable.h"
#include "game/common/StoreKeys.h"

ENG_REGISTER(Loading) {
  r.field("LoadBar", &Loading::LoadBar).op("LoadYourAsyncScene", &Loading::LoadYourAsyncScene);
}

void Loading::Start() { StartCoroutine(LoadYourAsyncScene()); }

eng::Routine Loading::LoadYourAsyncScene() {
  const int target = eng::PlayerPrefs::GetInt(game::keys::LoadLevel);  // absent: 0, the boot scene
  eng::Debug::Log(target);
  eng::Debug::Log("LEVEL: ", target);
  // A target the build table does not hold (a stale or edited store) would leave the bar standing
  // forever: the player goes back to the menu instead.
  if (!eng::res::FindBuildEntry(target)) {
    eng::Debug::LogError("Loading: build.json has no scene with build index ", target, "; back to the menu");
    BackToMenu(target);
    co_return;
  }
  auto op = eng::Engine::Get().LoadSceneAsync(target);
  while (!op->isDone) {
    if (op->failed) {
      eng::Debug::LogError("Loading: scene ", target, " cannot be loaded: ", op->error, "; back to the menu");
      BackToMenu(target);
      co_return;
    }
    if (LoadBar) LoadBar->fillAmount = op->progress;
    co_await eng::NextFrame{};
  }
}

void Loading::BackToMenu(int failedTarget) {
  // When the menu itself is what failed, stay here: the error above is all there is to show.
  if (failedTarget == flow::kMenuBuildIndex) return;
  if (!eng::Engine::Get().LoadScene(flow::kMenuBuildIndex))
    eng::Debug::LogError("Loading: the menu (build index ", flow::kMenuBuildIndex, ") cannot be loaded either");
}
