#pragma once
// The screen's weather, on the object named "Canvas": raindrops while it rains (Water, set by the
// rain zones) and the full-screen mud splash while the wheels are in mud (Mud, Muddy and
// MudTimer, kept alive by the wheels every physics step in mud).
//
// Splash cycle: clear -> the wheels enter mud (Mud and Muddy set) -> thickening from clear to
// opaque over about 10 s -> 5 s without a wheel in mud (MudTimer runs out, Muddy cleared) ->
// wiped away within a second (the fill shrinks, the opacity stays) -> clear. Back in mud during
// the wipe brings the full fill back at the opacity it had.
#include "engine/core/GameObject.h"
#include "engine/core/ObjectPool.h"

namespace eng {
class Image;
}

class WaterEffectEngine : public eng::Component {
 public:
  eng::Ref<eng::Transform> RainCanvas;  // raindrop container, screen pixels from its centre
  eng::Ref<eng::GameObject> RainObj;    // the raindrop image template
  float Density = 1.f;                  // the wait between drops is uniform [0, 3] s / Density
  float Timer = 0.f;                    // seconds until the next drop
  bool Water = false;                   // it is raining
  bool Mud = false;                     // the splash is active
  bool Muddy = false;                   // the wheels are in mud
  eng::Ref<eng::Image> MudSplash;       // the full-screen splash, a filled image
  float mudAlpha = 0.f;                 // the splash's opacity
  float MudTimer = 0.f;                 // seconds until the splash starts to wipe away

  void Start() override;
  void Update() override;
  void InstantiateDrop();

 private:
  eng::ObjectPool drops_;  // drops that ran out come back here for the next shower
};
