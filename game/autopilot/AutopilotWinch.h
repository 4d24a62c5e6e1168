#pragma once
// The autopilot's use of the winch, the way a player works it on the driving screen:
//   1. stop the truck;
//   2. tap the winch button ("WinchSearch"): the search view opens with a marker on every tree in
//      reach;
//   3. tap the marker of the tree that lies furthest ahead along the course and closest to it
//      (a tree behind, beside the truck or far off the track pulls the truck the wrong way);
//   4. once the cable holds, slide the power slider ("Wrench/Power") to full;
//   5. pull, with a little gas, until the truck is about level with the tree, the tree is close, or
//      the pull has stopped gaining; the cable may also let go by itself (Hooker's limits);
//   6. tap the winch button again, which lets the cable go, and drive on.
// No tree to tap, a locked winch button, a cable that never holds or a pull that gains under a
// metre ends the attempt as failed; the caller then backs out as before. After a failed attempt
// the winch rests for 20 m of course or 20 s; after a pull, for 4 m or 5 s (stuck again, the truck
// winches again from the next tree).
//
// The autopilot starts it when the truck is stuck and a tree stands in reach ahead, or when the
// winch button pulses (a tutorial asks) and a tree is in reach.
#include <functional>
#include <string>

#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

class TRK_CarControllerV3;

namespace autopilot {

// Where a world point lies against the course: x = metres along the course ahead of the truck
// (negative behind), y = metres from the course line sideways.
using CourseFrame = std::function<eng::Vec2(eng::Vec3)>;

class WinchUse {
 public:
  // The winch button is on screen and can be pressed.
  static bool Available();
  // The winch button pulses: a tutorial asks for the winch.
  static bool Asked();
  // A tree ahead along the course within the winch's reach of the hook point.
  static bool TreeInReach(const CourseFrame& frame);

  // Not resting after an earlier attempt: the truck has gone on far enough along the course
  // (metres) or enough game time has passed since.
  bool Ready(float progress) const;
  bool Active() const { return phase_ != Phase::Idle; }
  // Begins an attempt; `why` goes to the log.
  void Begin(const char* why, float progress);
  // One frame of the attempt. Writes the pedals it wants; `steerFree` is true while the caller
  // should steer along the course (during the pull), false while the wheels stay straight.
  // Returns false when the attempt has ended this frame; pulled() tells whether it pulled.
  bool Step(TRK_CarControllerV3& car, float progress, const CourseFrame& frame, float& gas, float& brake,
            bool& steerFree);
  // Lets go of everything (scene change, autopilot off).
  void Reset();

  bool pulled() const { return pulled_; }
  const std::string& status() const { return status_; }

 private:
  enum class Phase { Idle, Stop, Search, Hook, Power, Pull };
  // rest: metres along the course, or seconds, before the next attempt.
  void End(const char* how, float progress, float restMetres, float restSeconds);
  void To(Phase p);

  Phase phase_ = Phase::Idle;
  float phaseTime_ = 0.f;
  float restUntil_ = -1e9f;   // metres along the course
  double restUntilTime_ = 0.0; // game seconds
  float pullStart_ = 0.f, bestProgress_ = 0.f, sinceGain_ = 0.f;
  eng::Vec3 tree_;
  bool pulled_ = false;
  std::string status_;
};

}  // namespace autopilot
