#pragma once
// The package's own chase camera: follows `playerCar` from behind and above, shakes on hard hits.
// The game's levels use their own camera rig; this one serves test tracks.
#include "engine/core/GameObject.h"

namespace eng {
struct Collision;
}
class TRK_CarControllerV3;

class TRK_Camera : public eng::Component {
 public:
  eng::Ref<TRK_CarControllerV3> playerCar;
  float distance = 9.f;  // metres behind
  float height = 3.5f;   // metres above
  float followSpeed = 4.f;
  int cameraMode = 0;    // 0 chase, 1 closer chase
  void Start() override;
  void LateUpdate() override;
  // Shake scaled by the impact speed.
  void Collision(const eng::Collision& collision);
  void ChangeCamera();

 private:
  float shake_ = 0.f;
};
