#pragma once
// The wind: its sound source's volume follows the truck's height, silent below 30 m, rising
// linearly to full at 45 m.
#include "engine/core/GameObject.h"

namespace eng {
class AudioSource;
}

class WindSounder : public eng::Component {
 public:
  eng::Ref<eng::AudioSource> mas;  // scene: the wind sound source
  eng::Ref<eng::Transform> pl;     // the truck

  void Start() override;
  void Update() override;
  // Wind volume at world height x.
  static float ses(float x);
};
