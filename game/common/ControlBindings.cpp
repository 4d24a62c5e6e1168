/*
 * Keeps one table of keys and pad buttons per action and answers whether an action fires this
 * frame. The first lookup or bind fills the table through Reload, which lays stored choices over
 * the defaults and then passes the pedal and steering keys to the input axes. Pressed and Held
 * consult the table after the hold and pause checks. BindKey and BindPad refuse a clash, otherwise
 * they change table and store together, so a later Reload finds the same binding.
 */
#include "game/common/ControlBindings.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keyboard.h>

#include <array>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/prefs/PrefStore.h"
#include "game/common/TRK_Settings.h"

namespace controls {

namespace {

// Indexed by Action, so the rows must stay in the enum's order. Pause alone is not a driving
// action, which lets it register at time scale 0.
constexpr std::array<ActionInfo, kActionCount> kInfo{{
    {"Gas", "ctlGas", true},
    {"Brake", "ctlBrake", true},
    {"SteerLeft", "ctlSteerLeft", true},
    {"SteerRight", "ctlSteerRight", true},
    {"Handbrake", "ctlHandbrake", true},
    {"LeverToDrive", "ctlLeverToDrive", true},
    {"LeverToPark", "ctlLeverToPark", true},
    {"DriveToggle", "ctlDriveToggle", true},
    {"WinchSearch", "ctlWinchSearch", true},
    {"Camera", "ctlCamera", true},
    {"HeadView", "ctlHeadView", true},
    {"EngineStartStop", "ctlEngine", true},
    {"Recover", "ctlRecover", true},
    {"Pause", "ctlPause", false},
}};

// The second keys of the pedals and the steering (W, S, A, D) stay on the input axes whatever the
// bindings; they count as taken by their action.
constexpr std::array<eng::KeyCode, 4> kSecondKeys{eng::Key::W, eng::Key::S, eng::Key::A, eng::Key::D};

struct Bindings {
  bool loaded = false;
  std::array<eng::KeyCode, kActionCount> keys{};
  std::array<eng::PadButton, kActionCount> pads{};
  bool developer = false;
  int heldUntilFrame = -1;  // HoldActions: no action fires up to this frame
};

Bindings& B() {
  static Bindings b;
  return b;
}

int Index(Action a) { return static_cast<int>(a); }
bool Valid(Action a) { return Index(a) >= 0 && Index(a) < kActionCount; }

std::string KeyStoreKey(Action a) { return std::string("KeyBind") + Info(a).id; }
std::string PadStoreKey(Action a) { return std::string("PadBind") + Info(a).id; }

// A name that yields key 0 gives the fallback, so the action still gets a usable default.
eng::KeyCode SettingsKey(const std::string& name, eng::KeyCode fallback) {
  eng::KeyCode k = eng::Key::FromName(name);
  return k ? k : fallback;
}

// Must run after a change to these four keys, or the axes keep the old ones. Argument order
// matters: Gas goes before Brake, but SteerRight before SteerLeft, the reverse of the enum.
void Apply() {
  Bindings& b = B();
  eng::Input::SetAxisKeys("Vertical", b.keys[Index(Action::Gas)], b.keys[Index(Action::Brake)]);
  eng::Input::SetAxisKeys("Horizontal", b.keys[Index(Action::SteerRight)], b.keys[Index(Action::SteerLeft)]);
}

void EnsureLoaded() {
  if (!B().loaded) Reload();
}

bool Paused() { return eng::Time::timeScale <= 0.f; }

}  // namespace

// An invalid action gets empty strings rather than null pointers, so the store-key helpers can
// still append the id.
const ActionInfo& Info(Action a) {
  static constexpr ActionInfo kNone{"", "", false};
  return Valid(a) ? kInfo[size_t(Index(a))] : kNone;
}

eng::KeyCode DefaultKey(Action a) {
  using namespace eng;
  // The keys the vehicle settings name are the defaults of their actions.
  std::shared_ptr<TRK_Settings> s = TRK_Settings::Instance();
  switch (a) {
    case Action::Gas: return Key::Up;
    case Action::Brake: return Key::Down;
    case Action::SteerLeft: return Key::Left;
    case Action::SteerRight: return Key::Right;
    case Action::Handbrake: return s ? SettingsKey(s->handbrakeKB, Key::Space) : Key::Space;
    case Action::LeverToDrive: return s ? SettingsKey(s->shiftGearUp, Key::LeftShift) : Key::LeftShift;
    case Action::LeverToPark: return s ? SettingsKey(s->shiftGearDown, Key::LeftCtrl) : Key::LeftCtrl;
    case Action::DriveToggle: return SDLK_TAB;
    case Action::WinchSearch: return Key::F;
    case Action::Camera: return Key::C;
    case Action::HeadView: return Key::X;
    case Action::EngineStartStop: return s ? SettingsKey(s->startEngineKB, Key::I) : Key::I;
    case Action::Recover: return SDLK_BACKSPACE;
    case Action::Pause: return Key::Escape;
    case Action::Count: break;
  }
  return 0;
}

// -1 also marks an action whose pad button cannot be bound: Reload ignores a stored pad value for
// it and BindPad refuses it.
eng::PadButton DefaultPad(Action a) {
  switch (a) {
    case Action::Handbrake: return SDL_CONTROLLER_BUTTON_A;
    case Action::LeverToDrive: return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    case Action::LeverToPark: return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    case Action::DriveToggle: return SDL_CONTROLLER_BUTTON_Y;
    case Action::WinchSearch: return SDL_CONTROLLER_BUTTON_X;
    case Action::Camera: return SDL_CONTROLLER_BUTTON_B;
    case Action::HeadView: return SDL_CONTROLLER_BUTTON_RIGHTSTICK;
    case Action::EngineStartStop: return SDL_CONTROLLER_BUTTON_LEFTSTICK;
    case Action::Recover: return SDL_CONTROLLER_BUTTON_BACK;
    case Action::Pause: return SDL_CONTROLLER_BUTTON_START;
    default: return -1;  // the pedals and the steering are the triggers and the stick
  }
}

void Reload() {
  Bindings& b = B();
  b.loaded = true;
  b.heldUntilFrame = -1;  // a new scene (or a test's fresh engine) starts its frames again
  for (int i = 0; i < kActionCount; ++i) {
    const Action a = static_cast<Action>(i);
    b.keys[size_t(i)] = DefaultKey(a);
    b.pads[size_t(i)] = DefaultPad(a);
    if (eng::PlayerPrefs::HasKey(KeyStoreKey(a))) {
      const int k = eng::PlayerPrefs::GetInt(KeyStoreKey(a));
      // SDL gives an empty name for a keycode it does not know; such a value is logged and
      // dropped. Zero or less keeps the default without a warning.
      if (k > 0 && !SDL_GetKeyName(k)[0]) eng::Debug::LogWarning("controls: stored key ", k, " for ", Info(a).id, " is no key; the default stays");
      else if (k > 0) b.keys[size_t(i)] = k;
    }
    if (DefaultPad(a) >= 0 && eng::PlayerPrefs::HasKey(PadStoreKey(a))) {
      const int p = eng::PlayerPrefs::GetInt(PadStoreKey(a));
      // -1 is accepted as a stored choice of no button, so the action then has none although its
      // default has one.
      if (p >= -1 && p < SDL_CONTROLLER_BUTTON_MAX) b.pads[size_t(i)] = p;
      else eng::Debug::LogWarning("controls: stored pad button ", p, " for ", Info(a).id, " is no button; the default stays");
    }
  }
  Apply();
}

eng::KeyCode KeyOf(Action a) {
  EnsureLoaded();
  return Valid(a) ? B().keys[size_t(Index(a))] : 0;
}

eng::PadButton PadOf(Action a) {
  EnsureLoaded();
  return Valid(a) ? B().pads[size_t(Index(a))] : -1;
}

std::string KeyName(Action a) {
  const eng::KeyCode k = KeyOf(a);
  return k ? SDL_GetKeyName(k) : "";
}

std::string PadName(Action a) { return eng::Pad::ButtonName(PadOf(a)); }

// Called in frame 100, it blocks through frame 101; actions fire again in 102.
void HoldActions() { B().heldUntilFrame = eng::Time::frameCount + 1; }
bool actionsHeld() { return eng::Time::frameCount <= B().heldUntilFrame; }

bool Pressed(Action a) {
  if (!Valid(a) || actionsHeld() || (Info(a).driving && Paused())) return false;
  const eng::PadButton p = PadOf(a);
  // The test on p keeps -1, no button, from reaching the pad query; the key still counts.
  return eng::Input::GetKeyDown(KeyOf(a)) || (p >= 0 && eng::Input::GetPadButtonDown(p));
}

bool Held(Action a) {
  if (!Valid(a) || actionsHeld() || (Info(a).driving && Paused())) return false;
  const eng::PadButton p = PadOf(a);
  return eng::Input::GetKey(KeyOf(a)) || (p >= 0 && eng::Input::GetPadButton(p));
}

// `clash` is written only when another action holds the key; an invalid action or key 0 returns
// false and leaves it untouched.
bool BindKey(Action a, eng::KeyCode key, Action* clash) {
  if (!Valid(a) || key == 0) return false;
  EnsureLoaded();
  // Binding Camera to W stops at i = 0, because kSecondKeys[0] is W and belongs to Gas: `clash`
  // becomes Gas and nothing is stored. Binding Gas to W passes, since an action never clashes with
  // itself.
  for (int i = 0; i < kActionCount; ++i) {
    const Action other = static_cast<Action>(i);
    bool taken = other != a && B().keys[size_t(i)] == key;
    // The fixed second keys of the axes belong to their actions.
    if (other != a && i <= Index(Action::SteerRight) && kSecondKeys[size_t(i)] == key) taken = true;
    if (taken) {
      if (clash) *clash = other;
      return false;
    }
  }
  B().keys[size_t(Index(a))] = key;
  eng::PlayerPrefs::SetInt(KeyStoreKey(a), key);
  Apply();
  return true;
}

bool BindPad(Action a, eng::PadButton button, Action* clash) {
  if (!Valid(a) || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX || DefaultPad(a) < 0) return false;
  EnsureLoaded();
  for (int i = 0; i < kActionCount; ++i) {
    if (i != Index(a) && B().pads[size_t(i)] == button) {
      if (clash) *clash = static_cast<Action>(i);
      return false;
    }
  }
  // No Apply is needed here, as the axes are given keys only.
  B().pads[size_t(Index(a))] = button;
  eng::PlayerPrefs::SetInt(PadStoreKey(a), button);
  return true;
}

void ResetAll() {
  for (int i = 0; i < kActionCount; ++i) {
    eng::PlayerPrefs::DeleteKey(KeyStoreKey(static_cast<Action>(i)));
    eng::PlayerPrefs::DeleteKey(PadStoreKey(static_cast<Action>(i)));
  }
  // Must follow the deletions: run earlier, it would read the old bindings back into the table.
  Reload();
}

void SetDeveloperKeys(bool on) { B().developer = on; }
bool developerKeys() { return B().developer; }

}  // namespace controls
