#pragma once
// The extra linear drag mud puts on the truck's body. The wheels (a share each while they are in
// mud) and the mud patches' wheel volumes ask for drag through Add; this component, on the body,
// lets the drag it applies build up at `buildUp` per second while the wheels plough in, instead
// of all of it landing in one step, and never lets it brake the body harder than `maxDecel` at
// the current speed (drag d slows the body by d x speed). Taken away, drag goes at once.
//
// The body's own drag stays as the designer set it: only what this component added is taken off.
#include "engine/core/GameObject.h"

namespace eng {
class Rigidbody;
}

class MudDrag : public eng::Component {
 public:
  float target = 0.f;             // 1/s: the drag the mud asks for now
  float applied = 0.f;            // 1/s: the part of the body's drag this component put there
  float buildUp = 1.5f;           // 1/s per second
  float maxDecel = 0.3f * 9.81f;  // m/s^2

  // Adds `share` (negative: takes it away) to the drag asked of the truck body `rb`; the body
  // gets this component the first time.
  static void Add(eng::Rigidbody* rb, float share);

  void FixedUpdate() override;
};
