#pragma once
// Makes a hinged menu object tremble: its hinge motor is switched on and off in pulses of one to
// two hundredths of a second (game time, so a paused menu holds still).
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/physics/HingeJoint.h"

class MenuShaker : public eng::Component {
 public:
  void Start() override;
  void Update() override;
  void OnDisable() override;
  eng::Routine Shake();

  bool shaking() const { return shake; }
  eng::HingeJoint* hinge() const { return mh.get(); }

 private:
  eng::Ref<eng::HingeJoint> mh;
  bool shake = false;
};
