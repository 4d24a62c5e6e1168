#pragma once
// Cross-promotion of the sister game: the panel shows on every second start of this component;
// the back key (Escape) or its close control hides it, its main control opens the sister game's
// store page.
#include "engine/core/GameObject.h"

class InAd : public eng::Component {
 public:
  eng::Ref<eng::GameObject> InAdOb;  // the cross-promotion panel

  void Start() override;
  void Update() override;
  void OpenUrl();
  void CloseAd();
};
