#pragma once
// Applies a wheel to the mud patch it drives in, or the truck body's box to the water it wades
// in, at a fixed interval (`performance`, 0.3 s): that interval is what keeps the mesh work cheap.
// Sits on each wheel object (body false) and on the truck body object (body true). Wheels find
// their patch through the "Wheel" trigger volumes and ask 0.25 linear drag of the truck (through
// MudDrag) while inside one; the body finds its water through the "Water" volumes. An applicator keeps working
// the last surface it entered, even after leaving it.
#include "engine/core/GameObject.h"

namespace eng {
class WheelCollider;
class BoxCollider;
class Collider;
}  // namespace eng
class VertexEditer;
class VertexEditWater;

class WheelMudder : public eng::Component {
 public:
  eng::Ref<VertexEditer> vrt;        // the mud patch this wheel works (none until the first)
  eng::Ref<VertexEditWater> wtr;     // the water this body works (none until the first)
  eng::Ref<eng::WheelCollider> myc;  // wheel applicators: the wheel collider on this object
  float timer = 0.f;                 // seconds until the next application
  float rpm = 0.f;                   // wheel rpm capped at 40, passed on as the speed
  float performance = 0.3f;          // application interval, seconds (set at start)
  bool body = false;                 // scene: false on wheels, true on the truck body
  eng::Ref<eng::BoxCollider> mycol;  // body applicator: the box collider on this object

  // Linear drag a wheel adds to the truck while it is inside a mud volume.
  static constexpr float kMudDrag = 0.25f;

  void Start() override;
  void LateUpdate() override;
  void OnTriggerEnter(eng::Collider* other) override;
  void OnTriggerExit(eng::Collider* other) override;

 private:
  void AddTruckDrag(float d);
};
