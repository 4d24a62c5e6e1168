#pragma once
// The camera's tree look: three times a second a ray from the camera toward a point 3 m ahead of
// the truck; a tree it hits is faded (TreeMatChanger) and moved to the ray-ignoring layer 2, so
// the next looks pass through it until the fade hands it back to layer 0. Level trees are trigger
// capsules, so the look sees tree triggers and looks through every other trigger.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

class CamCaster : public eng::Component {
 public:
  float CheckTimer = 0.3f;        // seconds to the next look
  eng::Ref<eng::Transform> Car;   // the truck, tagged "Player"
  eng::RaycastHit hit;            // result of the last look (not a designer field)

  void Start() override;
  void Update() override;

 private:
  std::vector<eng::RaycastHit> hits_;  // every hit of the last look, kept so a look does not allocate
};
