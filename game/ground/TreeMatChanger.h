#pragma once
// Added at run time to a tree standing between the camera and the truck (the camera's tree look
// also moves the tree to layer 2). Gives every visible part of the tree a MatChangeScr, which
// fades it; after 10 s of real time the tree goes back to layer 0 and this component goes away.
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

class TreeMatChanger : public eng::Component {
 public:
  void Awake() override;
  eng::Routine BackToLayer0();
};
