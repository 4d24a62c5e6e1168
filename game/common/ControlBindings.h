#pragma once
// The player's actions on the keyboard and the game controller, with their bindings.
//
// Every action has one key and at most one pad button. The defaults are the keys the vehicle
// settings name (shift keys, handbrake, engine) and the usual ones for the rest; a player's own
// binding is stored in the preference store as "KeyBind" + action id (an SDL keycode) and
// "PadBind" + action id (an SDL game-controller button, -1 for none), keys of their own next to
// the game's stored progress and settings. Bindings are read from the store once and again after
// Reload() (a scene start, a wipe of the store).
//
// Driving actions are not taken while the game is paused (time scale 0): a key pressed over the
// pause menu does not move the lever behind it.
#include <string>

#include "engine/input/Input.h"

namespace controls {

enum class Action {
  Gas,
  Brake,
  SteerLeft,
  SteerRight,
  Handbrake,
  LeverToDrive,  // the gear lever one stop toward D
  LeverToPark,   // one stop toward P
  DriveToggle,   // 2x6 / 6x6
  WinchSearch,
  Camera,    // chase, close and head view in turn
  HeadView,  // straight to the head view
  EngineStartStop,
  Recover,
  Pause,
  Count
};
inline constexpr int kActionCount = static_cast<int>(Action::Count);

struct ActionInfo {
  const char* id;     // "LeverToDrive": the suffix of its store keys
  const char* label;  // the language key of its name on the controls page ("ctlLeverToDrive")
  bool driving;       // ignored while the game is paused
};
const ActionInfo& Info(Action a);

// The binding in use (the stored one, else the default).
eng::KeyCode KeyOf(Action a);
eng::PadButton PadOf(Action a);  // -1: none
eng::KeyCode DefaultKey(Action a);
eng::PadButton DefaultPad(Action a);
// SDL's name of the key ("Left Shift") and of the pad button ("rightshoulder", "" for none).
std::string KeyName(Action a);
std::string PadName(Action a);

// The action went down this frame on its key or its pad button / is held on either.
bool Pressed(Action a);
bool Held(Action a);

// Binds a new key / pad button. A key or button already bound to another action is refused:
// false, with that action in `clash`. Binding an action to its own key again is accepted.
bool BindKey(Action a, eng::KeyCode key, Action* clash = nullptr);
bool BindPad(Action a, eng::PadButton button, Action* clash = nullptr);
// Back to the defaults (the stored bindings are deleted).
void ResetAll();
// Reads the stored bindings again and gives the pedal and steering keys to the input axes.
void Reload();

// While a binding screen waits for a new key, no action fires: the key pressed is the new binding,
// not a pause or a shift. Called every frame of the wait; it holds for that frame and the next, so
// the key that ends the wait is not taken as an action either, whichever runs first in that frame.
void HoldActions();
bool actionsHeld();

// Developer shortcuts (N finishes a stage, R forgets the checkpoint, X in the menu wipes the
// store): off in the game unless it runs with --dev; the runner turns them on.
void SetDeveloperKeys(bool on);
bool developerKeys();

}  // namespace controls
