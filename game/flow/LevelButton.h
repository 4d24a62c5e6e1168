#pragma once
// One stage button of the menu. The object's name is the stage index and its parent's name the
// level number (both decimal). Live (white, clickable) only when that stage is open in the stored
// progress; otherwise grey and inert. Decided once, at start.
#include "engine/core/GameObject.h"

class LevelButton : public eng::Component {
 public:
  void Start() override;
  void OpenLevel();

  // Parsed from the names at start.
  int Level = 0;
  int Stage = 0;
};
