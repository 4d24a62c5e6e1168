#pragma once
// Exhaust smoke: a steady 5 particles a second in the higher gears; in first gear, reverse and
// neutral it follows the revolutions (5 at rest, 75 at 7000 rpm).
#include "engine/core/GameObject.h"

namespace eng {
class ParticleSystem;
struct EmissionModule;
}  // namespace eng
class TRK_CarControllerV3;

class Exhaust : public eng::Component {
 public:
  eng::Ref<TRK_CarControllerV3> myc;
  eng::Ref<eng::ParticleSystem> myParticleSystem;
  // Emission settings of myParticleSystem (null without one).
  eng::EmissionModule* emissionModule() const;
  void Start() override;
  void Update() override;
  static float Rate(int currentGear, float engineRPM);
};
