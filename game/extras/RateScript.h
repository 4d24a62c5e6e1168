#pragma once
// The game's own rating prompt: shown on every third start of this component until the player
// rates the game or refuses for good. "Later" only hides it.
#include "engine/core/GameObject.h"

class RateScript : public eng::Component {
 public:
  eng::Ref<eng::GameObject> rater;  // the prompt panel

  void Start() override;
  void never();
  void rate();   // also opens this game's store page
  void later();
};
