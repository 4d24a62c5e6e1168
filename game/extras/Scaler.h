#pragma once
// Very wide screens (twice as wide as high or more) scale the UI by their height, the others by
// their width.
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

class Scaler : public eng::Component {
 public:
  eng::Ref<eng::CanvasScaler> mysc;

  void Start() override;
  // The match value for a screen of w x h pixels: 1 (height) or 0 (width).
  static float MatchFor(int w, int h);
};
