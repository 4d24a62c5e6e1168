#pragma once
// The small scene between every two scenes. Reads the target build index from "LoadLevel", loads
// it asynchronously and fills the bar with the load's progress until the new scene replaces this one.
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"

class Loading : public eng::Component {
 public:
  eng::Ref<eng::Image> LoadBar;  // fill amount 0..1 = load progress

  void Start() override;
  // Waits frames, not scaled time, so a load started from a paused level still completes.
  eng::Routine LoadYourAsyncScene();

 private:
  void BackToMenu(int failedTarget);
};
