#pragma once
// Which levels and stages the data holds, read from the build table and the level scenes without
// starting them. Level L is build index L + 1; the levels run from index 2 up to the first gap.
#include <string>

namespace flow {

inline constexpr int kMenuBuildIndex = 1;
inline constexpr int kFirstLevelBuildIndex = 2;

inline int LevelBuildIndex(int level) { return level + kFirstLevelBuildIndex - 1; }

// The number of levels in the build table (0 when it lists none).
int LevelCount();
// The number of stages level `level` lists on its stage controller: the scene is built but never
// activated, so no component of it wakes. -1 (with the reason in `error`) when the scene is refused
// or holds no stage controller.
int StageCount(int level, std::string& error);

}  // namespace flow
