/*
 * Counts the levels by probing the build entries, and a level's stages by building its scene and
 * reading the GameEngine in it.
 */
#include "game/flow/LevelTable.h"

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/res/SceneFile.h"
#include "game/flow/GameEngine.h"

namespace flow {

int LevelCount() {
  // Stops at the first gap: with entries for levels 1, 2 and 4 the result is 2.
  int n = 0;
  while (eng::res::FindBuildEntry(LevelBuildIndex(n + 1))) ++n;
  return n;
}

// On failure returns -1 with the reason in error; 0 is a valid result, a controller whose Stages
// list is empty.
int StageCount(int level, std::string& error) {
  const eng::res::BuildEntry* entry = eng::res::FindBuildEntry(LevelBuildIndex(level));
  if (!entry) {
    error = "no scene with build index " + std::to_string(LevelBuildIndex(level));
    return -1;
  }
  std::vector<std::string> errors;
  std::unique_ptr<eng::Scene> scene = eng::res::BuildSceneNow(*entry, errors);
  if (!scene) {
    error = entry->file + " is refused" + (errors.empty() ? "" : ": " + errors.front());
    return -1;
  }
  for (eng::GameObject* root : scene->roots())
    if (GameEngine* ge = root->GetComponentInChildren<GameEngine>(true)) return static_cast<int>(ge->Stages.size());
  error = entry->file + " has no stage controller";
  return -1;
}

}  // namespace flow
