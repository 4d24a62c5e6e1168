#pragma once
// Follow camera: after all per-frame work it trails `target` at `distance` metres behind (along
// the target's yaw) and `height` metres above, easing its yaw and height, and looks at the target.
#include "engine/core/GameObject.h"

class SmoothFollow : public eng::Component {
 public:
  eng::Ref<eng::Transform> target;  // "CamFollower" at start
  float distance = 10.f;            // metres, horizontal
  float height = 5.f;               // metres above the target
  float rotationDamping = 3.f;      // 1/s
  float heightDamping = 2.f;        // 1/s
  // Line of sight: while something other than the truck (a rock, a log, a tree, the trailer's
  // load) stands between the camera and its target, the camera rises by up to `sightRise` and
  // pulls in by up to `sightPullIn` of its distance; it eases back out a second after the view
  // is clear. `sightBlend` is how far it has gone (0 clear, 1 fully risen).
  float sightRise = 2.2f;     // metres
  float sightPullIn = 0.35f;  // fraction of the distance
  float sightBlend = 0.f;

  void Start() override;
  void LateUpdate() override;

 private:
  // The line from the camera to its target runs into something that is not the truck.
  bool SightBlocked(eng::Vec3 from, eng::Vec3 to) const;
  eng::Ref<eng::Transform> truck_;  // the object tagged "Player"
  float clearFor_ = 10.f;           // seconds the view has been clear
  float lastRise_ = 0.f;            // metres the last frame's position stood above its eased height
};
