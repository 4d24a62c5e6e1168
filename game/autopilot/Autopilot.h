#pragma once
// The autopilot: a test driver that finishes a stage the way a player would. It never moves the
// truck or calls the finish itself; every frame it works the player's own controls: the gear
// lever and the drive selector on the driving screen, and the pedals and steering through the
// gamepad stick (the keyboard path's "Vertical" and "Horizontal" axes), or, when the truck is set
// up for touch, the on-screen pedals and steering wheel with a simulated finger.
//
// It follows the course of the stage being played: the line of points of the LineRenderer on the
// "Course" child of the stage object (GameEngine.Stages[Stage] on "Canvas"). It steers by pure
// pursuit toward a point a few metres ahead on that line, holds a speed that drops before bends
// and in mud, selects all-wheel drive when the truck bogs down, winches itself out from a tree
// ahead (or backs out when there is none) when it is stuck, and parks to cool the engine when it
// runs hot. It answers the tutorials as a player does: the lever to drive, a pick on the drive
// selector while its explanation is shown, and the winch while the winch button pulses (see
// AutopilotWinch.h for how it works the winch).
//
// It lives outside any scene (an engine system), so it keeps driving across scene loads: on in
// the menu, it takes over as soon as a level scene with a course is running.
#include <string>

namespace autopilot {

void SetEnabled(bool on);
bool Enabled();

// One line describing what the autopilot is doing ("" while off), for logs and the runner.
std::string Status();

}  // namespace autopilot
