#pragma once
// The checkpoint saver: keeps a recent, nearly level pose of the truck and its trailers in the
// store, and puts them back when a level starts with the one-shot "CheckPoint" request.
//
// Cycle (scaled game time, so it stands still while paused):
//   waiting  timer < 30 s
//   seeking  no candidate: take one on the first frame the truck's pitch qualifies
//   holding  candidate held, savetimer < 15 s
//   checking savetimer >= 15 s: commit if the truck is more than 5 m from the candidate, then
//            back to waiting; otherwise hold the same candidate another 15 s.
// A commit is one store batch: a kill in the middle never leaves a pose mixed from two commits.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Vec3.h"

class TRK_TruckTrailer;

class GameSaver : public eng::Component {
 public:
  eng::Vec3 SavePos;    // candidate: truck world position, m
  eng::Vec3 SaveAngle;  // candidate: truck local Euler angles, degrees
  float timer = 0.f;      // s since level start or the last commit
  float savetimer = 0.f;  // s since the candidate was taken or last re-tested
  bool CanSave = false;   // pitch qualified at the last check

  void Start() override;
  void Update() override;

  void LoadPlayer();
  void StoreTransform();
  void TrySave();

  // Pitch (local Euler X, 0..360) nearly level: strictly inside (0, 7) or (353, 360). Exactly
  // level (exactly 0) does not qualify: both bounds are open on purpose.
  static bool PitchQualifies(float pitch);

  // Working state, registered for the runner and tests.
  eng::Ref<eng::Transform> Player;
  bool stored = false;
  std::vector<eng::Ref<TRK_TruckTrailer>> myTrailers;
  std::vector<std::string> names;
  std::vector<float> posx, posy, posz;
  std::vector<float> rotx, roty, rotz;

 private:
  void FindTrailers();
};
