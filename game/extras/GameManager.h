#pragma once
// Counts the starts of the game and hands the count to the rating package, which decides for
// itself whether to show its star-rating window.
#include "engine/core/GameObject.h"
#include "engine/services/Rating.h"

class GameManager : public eng::Component {
 public:
  eng::Ref<eng::RatingPrompt> rateGame;

  void Start() override;
  void Init();
};
