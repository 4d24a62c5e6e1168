#pragma once
// Scripted breakdown on a trigger volume (with an audio source): when the truck's own root
// collider enters, the rear wheels collapse with a crash, the torque goes, control goes 2 s later,
// the truck freezes 2 s after that, Fesk says "m29", and 4 s on the event's first child carries
// the stage on.
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace eng {
class AudioClip;
}
class TRK_CarControllerV3;

class l2s6zilboz : public eng::Component {
 public:
  eng::Ref<TRK_CarControllerV3> carc;  // taken at start from the object tagged "Player"
  bool once = false;
  std::shared_ptr<eng::AudioClip> crashSound;

  void Start() override;
  void OnTriggerEnter(eng::Collider* other) override;
  eng::Routine carboz();
};
