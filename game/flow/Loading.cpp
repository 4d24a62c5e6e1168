#include "game/flow/Loading.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "game/flow/StoreKeys.h"

ENG_REGISTER(Loading) {
  r.field("LoadBar", &Loading::LoadBar).op("LoadYourAsyncScene", &Loading::LoadYourAsyncScene);
}

void Loading::Start() { StartCoroutine(LoadYourAsyncScene()); }

eng::Routine Loading::LoadYourAsyncScene() {
  const int target = eng::PlayerPrefs::GetInt(flow::keys::LoadLevel);  // absent: 0, the boot scene
  eng::Debug::Log(target);
  eng::Debug::Log("LEVEL: ", target);
  auto op = eng::Engine::Get().LoadSceneAsync(target);
  bool reported = false;
  while (!op->isDone) {
    if (op->failed && !reported) {
      // The engine keeps such a load pending forever; say once why the bar stands still.
      eng::Debug::LogError("Loading: scene ", target, " cannot be loaded: ", op->error);
      reported = true;
    }
    if (LoadBar) LoadBar->fillAmount = op->progress;
    co_await eng::NextFrame{};
  }
}
