#pragma once
// A small trigger sphere on the follow camera. When it runs into something that is not the truck,
// a dialogue trigger or a tree, the follow target "CamFollower" slides 2.5 m sideways (local +X)
// for 3 s after the last bump, then eases back. Only while `work` (the chase view).
#include "engine/core/GameObject.h"

class CamCover : public eng::Component {
 public:
  float timer = 0.f;                // seconds left in the shifted state
  eng::Ref<eng::GameObject> pl;     // the truck, tagged "Player"
  eng::Ref<eng::Transform> myf;     // the follow target "CamFollower"
  bool work = true;                 // switched by the camera rig

  void Start() override;
  void Update() override;
  void OnTriggerEnter(eng::Collider* other) override;
};
