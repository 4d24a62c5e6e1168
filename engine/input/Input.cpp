// Input state: keys, named axes, mouse, touches, tilt and the game controllers that feed them.
//
// Edges ("went down this frame") are stamped with the input frame they belong to instead of being
// cleared, so an event is seen by exactly one frame whether it arrives before the frame starts
// (the app pumps SDL, the runner or a test injects) or inside it after BeginFrame (a system that
// pumps events in its own BeginFrame). Nothing here allocates once the game is running.
#include "engine/input/Input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

namespace {

// Key slots: keycodes 0..255 are characters (Latin-1), the rest are scancode-based keycodes.
constexpr int kCharSlots = 256;
constexpr int kKeySlots = kCharSlots + SDL_NUM_SCANCODES;
constexpr int kMouseButtons = 8;
constexpr int kMaxFingers = 10;
constexpr int kMaxPads = 4;
// One more pad slot after the real ones: the runner's (and tests') pad.
constexpr int kInjectedPad = kMaxPads;
constexpr int kPadButtons = SDL_CONTROLLER_BUTTON_MAX;
constexpr int kPadAxes = SDL_CONTROLLER_AXIS_MAX;

// Axes ease at this many units per second toward their raw value, like stock input managers.
constexpr float kAxisSpeed = 3.f;
// Stick travel below this is treated as a centred stick (worn sticks rest a little off zero).
constexpr float kStickDeadZone = 0.19f;

constexpr std::array<KeyCode, 4> kDefaultVerticalKeys{Key::Up, Key::W, Key::Down, Key::S};
constexpr std::array<KeyCode, 4> kDefaultHorizontalKeys{Key::Right, Key::D, Key::Left, Key::A};

enum Source : uint8_t { kFromKeyboard = 1 };

struct ButtonState {
  uint8_t held = 0;  // which sources hold it (keyboard, controller)
  uint32_t downStamp = 0;
  uint32_t upStamp = 0;
};

struct Finger {
  bool used = false;
  SDL_TouchID touch = 0;
  SDL_FingerID finger = 0;
  Vec2 position;
  Vec2 published;  // position at the last publish, for deltaPosition
  bool began = false;
  bool ended = false;
  bool canceled = false;
};

struct PadSlot {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  bool fed = false;  // the injected pad: something was fed into it
  std::array<float, kPadAxes> axes{};  // after the dead zone
};

struct State {
  std::array<ButtonState, kKeySlots> keys{};
  std::array<ButtonState, kMouseButtons> mouse{};
  int heldKeys = 0;     // slots with any source holding them
  int heldButtons = 0;  // mouse buttons held
  // Input frames seen; starts at 1 so that a zero stamp never matches.
  uint32_t epoch = 1;
  Vec2 mousePosition;
  // Named axes: eased values and the analog value a controller (or the runner) injected.
  float vertical = 0, horizontal = 0;
  float injectedVertical = 0, injectedHorizontal = 0;
  // Keys of the two axes: positive, its second key, negative, its second key.
  std::array<KeyCode, 4> verticalKeys{}, horizontalKeys{};
  // Touches as the game reads them this frame, and the SDL fingers behind them.
  std::vector<Touch> touches;
  bool touchesFromSdl = false;
  std::array<Finger, kMaxFingers> fingers{};
  Vec3 acceleration;
  std::array<PadSlot, kMaxPads + 1> pads{};
  // Pad buttons of all pads together; pad slot i holds with bit 1 << i.
  std::array<ButtonState, kPadButtons> padButtons{};
  int heldPadButtons = 0;
  float padVertical = 0, padHorizontal = 0;
  bool devicesOpened = false;
  std::set<std::string, std::less<>> unknownAxesLogged;
};

State& S() {
  static State* s = [] {
    auto* st = new State();
    st->verticalKeys = kDefaultVerticalKeys;
    st->horizontalKeys = kDefaultHorizontalKeys;
    st->touches.reserve(kMaxFingers);
    return st;
  }();
  return *s;
}

int SlotOf(KeyCode k) {
  if (k > 0 && k < kCharSlots) return k;
  if (k & SDLK_SCANCODE_MASK) {
    const int sc = k & ~SDLK_SCANCODE_MASK;
    if (sc > 0 && sc < SDL_NUM_SCANCODES) return kCharSlots + sc;
  }
  return -1;
}

// The stamp an edge gets now: inside a frame (after BeginFrame) it belongs to this frame, between
// frames to the next one.
uint32_t StampNow() { return Engine::Get().inFrame() ? S().epoch : S().epoch + 1; }
bool Current(uint32_t stamp) { return stamp != 0 && (stamp == S().epoch || stamp == S().epoch + 1); }

// Sets or clears one source's hold on a button and records the edges of the combined state.
void Press(ButtonState& b, uint8_t src, bool down, int& heldCounter) {
  const bool was = b.held != 0;
  if (down) b.held |= src;
  else b.held &= static_cast<uint8_t>(~src);
  const bool now = b.held != 0;
  if (now == was) return;
  if (now) {
    b.downStamp = StampNow();
    ++heldCounter;
  } else {
    b.upStamp = StampNow();
    --heldCounter;
  }
}

void PressKey(KeyCode k, Source src, bool down) {
  const int slot = SlotOf(k);
  if (slot < 0) return;
  Press(S().keys[slot], src, down, S().heldKeys);
}

bool Held(KeyCode k) {
  const int slot = SlotOf(k);
  return slot >= 0 && S().keys[slot].held != 0;
}

float KeyAxis(const std::array<KeyCode, 4>& k) {
  return float(Held(k[0]) || Held(k[1])) - float(Held(k[2]) || Held(k[3]));
}

// Several inputs on one axis: the one pushed furthest wins.
float Strongest(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

float RawVertical() {
  return Strongest(KeyAxis(S().verticalKeys), Strongest(S().injectedVertical, S().padVertical));
}
float RawHorizontal() {
  return Strongest(KeyAxis(S().horizontalKeys), Strongest(S().injectedHorizontal, S().padHorizontal));
}

// Moves an eased axis toward its raw value; reversing direction snaps through 0 first, so a
// player who flips from left to right does not wait for the wheel to come back to centre.
void Ease(float& value, float raw, float dt) {
  if (raw != 0.f && value != 0.f && (raw > 0.f) != (value > 0.f)) value = 0.f;
  const float step = kAxisSpeed * dt;
  if (std::fabs(raw - value) <= step) value = raw;
  else value += raw > value ? step : -step;
}

// ---- fingers ---------------------------------------------------------------------------------
Finger* FindFinger(SDL_TouchID t, SDL_FingerID f) {
  for (Finger& x : S().fingers)
    if (x.used && x.touch == t && x.finger == f) return &x;
  return nullptr;
}

// Publishes the SDL fingers as this frame's touches: Began on the first frame, Moved or
// Stationary after, Ended (or Canceled) on the frame after the finger left, then gone.
void PublishFingers() {
  State& s = S();
  bool any = false;
  for (const Finger& f : s.fingers) any |= f.used;
  if (!any && !s.touchesFromSdl) return;  // touches set by the runner stay as they are
  s.touches.clear();
  for (int i = 0; i < kMaxFingers; ++i) {
    Finger& f = s.fingers[i];
    if (!f.used) continue;
    Touch t;
    t.fingerId = i;
    t.position = f.position;
    t.deltaPosition = f.position - f.published;
    if (f.began) {
      t.phase = TouchPhase::Began;
      t.deltaPosition = Vec2{};
      f.began = false;  // an end in the same frame is reported next frame
    } else if (f.ended) {
      t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
      f.used = false;
    } else {
      t.phase = (t.deltaPosition.x != 0.f || t.deltaPosition.y != 0.f) ? TouchPhase::Moved
                                                                        : TouchPhase::Stationary;
    }
    f.published = f.position;
    s.touches.push_back(t);
  }
  s.touchesFromSdl = !s.touches.empty();
}

Vec2 FingerToScreen(float nx, float ny) {
  // SDL gives finger positions normalised to the window, origin top-left.
  const float w = float(Screen::width()), h = float(Screen::height());
  return Vec2{nx * w, (1.f - ny) * h};
}

// ---- controllers -----------------------------------------------------------------------------
PadSlot* FindPad(SDL_JoystickID id) {
  for (int i = 0; i < kMaxPads; ++i)
    if (S().pads[i].controller && S().pads[i].id == id) return &S().pads[i];
  return nullptr;
}

uint8_t PadBit(const PadSlot& p) { return static_cast<uint8_t>(1u << (&p - S().pads.data())); }
bool PadAttached(const PadSlot& p) { return p.controller || p.fed; }

float StickValue(int16_t v) {
  float f = std::clamp(float(v) / 32767.f, -1.f, 1.f);
  if (std::fabs(f) < kStickDeadZone) return 0.f;
  // Rescale so the stick still reaches full travel past the dead zone.
  return (f > 0 ? f - kStickDeadZone : f + kStickDeadZone) / (1.f - kStickDeadZone);
}

// The pads' analog values onto the named axes: the left stick steers, the triggers are gas and
// brake.
void UpdatePadAxes() {
  float v = 0, h = 0;
  for (const PadSlot& p : S().pads) {
    if (!PadAttached(p)) continue;
    v = Strongest(v, p.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] - p.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
    h = Strongest(h, p.axes[SDL_CONTROLLER_AXIS_LEFTX]);
  }
  S().padVertical = v;
  S().padHorizontal = h;
}

// One axis event of one pad, as SDL reports it (-32768..32767; triggers 0..32767).
void PadAxisEvent(PadSlot& p, int axis, int16_t value) {
  if (axis < 0 || axis >= kPadAxes) return;
  float f = StickValue(value);
  if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) f = std::max(0.f, f);
  p.axes[axis] = f;
  UpdatePadAxes();
}

void PadButtonEvent(PadSlot& p, int button, bool down) {
  if (button < 0 || button >= kPadButtons) return;
  Press(S().padButtons[button], PadBit(p), down, S().heldPadButtons);
}

void ReleasePadButtons(PadSlot& p) {
  for (ButtonState& b : S().padButtons) Press(b, PadBit(p), false, S().heldPadButtons);
}

void OpenPad(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (FindPad(id)) return;
  for (int i = 0; i < kMaxPads; ++i) {
    PadSlot& p = S().pads[i];
    if (p.controller) continue;
    p = PadSlot{};
    p.controller = SDL_GameControllerOpen(deviceIndex);
    if (!p.controller) {
      Debug::LogWarning("input: cannot open game controller ", deviceIndex, ": ", SDL_GetError());
      return;
    }
    p.id = id;
    if (SDL_GameControllerHasSensor(p.controller, SDL_SENSOR_ACCEL))
      SDL_GameControllerSetSensorEnabled(p.controller, SDL_SENSOR_ACCEL, SDL_TRUE);
    const char* name = SDL_GameControllerName(p.controller);
    Debug::Log("input: game controller attached: ", name ? name : "unnamed");
    return;
  }
  Debug::LogWarning("input: more than ", kMaxPads, " game controllers; ignoring one");
}

void ClosePad(SDL_JoystickID id) {
  PadSlot* p = FindPad(id);
  if (!p) return;
  SDL_GameControllerClose(p->controller);
  ReleasePadButtons(*p);
  *p = PadSlot{};
  UpdatePadAxes();
  Debug::Log("input: game controller detached");
}

void OpenDevices() {
  State& s = S();
  if (s.devicesOpened) return;
  s.devicesOpened = true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
    Debug::LogWarning("input: no game controllers or sensors: ", SDL_GetError());
    return;
  }
  // Controllers attached at start arrive as device-added events; accelerometers are opened here.
  for (int i = 0; i < SDL_NumSensors(); ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) SDL_SensorOpen(i);
}

// SDL reports the reaction to gravity in m/s^2 (+Y up for a phone held upright); the game reads
// gravity itself in g, so a phone held upright reads (0, -1, 0).
Vec3 TiltFromSensor(const float* data) {
  return Vec3{-data[0], -data[1], -data[2]} * (1.f / SDL_STANDARD_GRAVITY);
}

int MouseIndex(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return sdlButton <= kMouseButtons ? sdlButton - 1 : -1;
  }
}

Vec2 MouseToScreen(uint32_t windowId, int x, int y) {
  int w = 0, h = 0;
  if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &w, &h);
  return Input::WindowToScreen(float(x), float(y), w, h);
}

}  // namespace

// ---- keys ------------------------------------------------------------------------------------
bool Input::GetKey(KeyCode k) { return Held(k); }
bool Input::GetKeyDown(KeyCode k) {
  const int slot = SlotOf(k);
  return slot >= 0 && Current(S().keys[slot].downStamp);
}
bool Input::GetKeyUp(KeyCode k) {
  const int slot = SlotOf(k);
  return slot >= 0 && Current(S().keys[slot].upStamp);
}
KeyCode Input::FirstKeyDown() {
  // Slots below kCharSlots are their keycodes; the rest are scancode-based keycodes.
  for (int slot = 1; slot < kKeySlots; ++slot)
    if (Current(S().keys[slot].downStamp))
      return slot < kCharSlots ? KeyCode(slot) : KeyCode((slot - kCharSlots) | SDLK_SCANCODE_MASK);
  return 0;
}

bool Input::anyKey() { return S().heldKeys > 0 || S().heldButtons > 0; }

// ---- axes ------------------------------------------------------------------------------------
float Input::GetAxis(std::string_view name) {
  if (name == "Vertical") return S().vertical;
  if (name == "Horizontal") return S().horizontal;
  return GetAxisRaw(name);
}

float Input::GetAxisRaw(std::string_view name) {
  if (name == "Vertical") return RawVertical();
  if (name == "Horizontal") return RawHorizontal();
  State& s = S();
  if (s.unknownAxesLogged.find(name) == s.unknownAxesLogged.end()) {
    s.unknownAxesLogged.emplace(name);
    Debug::LogWarning("input: no axis named \"", name, "\" (known: Vertical, Horizontal); reads 0");
  }
  return 0.f;
}

// ---- pointer ---------------------------------------------------------------------------------
Vec2 Input::mousePosition() { return S().mousePosition; }
bool Input::GetMouseButton(int button) {
  return button >= 0 && button < kMouseButtons && S().mouse[button].held != 0;
}
bool Input::GetMouseButtonDown(int button) {
  return button >= 0 && button < kMouseButtons && Current(S().mouse[button].downStamp);
}
bool Input::GetMouseButtonUp(int button) {
  return button >= 0 && button < kMouseButtons && Current(S().mouse[button].upStamp);
}
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
  if (i < 0 || i >= touchCount()) {
    Debug::LogError("input: GetTouch(", i, ") with ", touchCount(), " touches");
    return Touch{};
  }
  return S().touches[i];
}

Vec3 Input::acceleration() { return S().acceleration; }
bool Input::gamepadConnected() {
  for (const PadSlot& p : S().pads)
    if (PadAttached(p)) return true;
  return false;
}

bool Input::GetPadButton(PadButton b) { return b >= 0 && b < kPadButtons && S().padButtons[b].held != 0; }
bool Input::GetPadButtonDown(PadButton b) {
  return b >= 0 && b < kPadButtons && Current(S().padButtons[b].downStamp);
}
PadButton Input::FirstPadButtonDown() {
  for (PadButton b = 0; b < kPadButtons; ++b)
    if (Current(S().padButtons[b].downStamp)) return b;
  return -1;
}
bool Input::GetPadButtonUp(PadButton b) { return b >= 0 && b < kPadButtons && Current(S().padButtons[b].upStamp); }
float Input::GetPadAxis(PadAxis a) {
  float v = 0.f;
  if (a < 0 || a >= kPadAxes) return v;
  for (const PadSlot& p : S().pads)
    if (PadAttached(p)) v = Strongest(v, p.axes[a]);
  return v;
}

void Input::InjectPadButton(PadButton b, bool down) {
  PadSlot& p = S().pads[kInjectedPad];
  p.fed = true;
  PadButtonEvent(p, b, down);
}

void Input::InjectPadAxis(PadAxis a, float value) {
  PadSlot& p = S().pads[kInjectedPad];
  p.fed = true;
  if (!std::isfinite(value)) value = 0.f;
  PadAxisEvent(p, a, static_cast<int16_t>(std::lround(std::clamp(value, -1.f, 1.f) * 32767.f)));
}

// ---- feeding ---------------------------------------------------------------------------------
void Input::BeginFrame(float unscaledDt) {
  State& s = S();
  ++s.epoch;
  const float dt = std::isfinite(unscaledDt) && unscaledDt > 0.f ? unscaledDt : 0.f;
  Ease(s.vertical, RawVertical(), dt);
  Ease(s.horizontal, RawHorizontal(), dt);
  PublishFingers();
}

void Input::InjectKey(KeyCode k, bool down) { PressKey(k, kFromKeyboard, down); }

void Input::InjectMouseButton(int button, bool down) {
  if (button < 0 || button >= kMouseButtons) return;
  Press(S().mouse[button], kFromKeyboard, down, S().heldButtons);
}

void Input::InjectMousePosition(Vec2 p) { S().mousePosition = p; }

void Input::SetTouches(std::vector<Touch> touches) {
  State& s = S();
  s.touches.clear();
  for (const Touch& t : touches) s.touches.push_back(t);
  s.touchesFromSdl = false;
}

void Input::InjectAxis(std::string_view name, float raw) {
  if (!std::isfinite(raw)) raw = 0.f;
  raw = std::clamp(raw, -1.f, 1.f);
  if (name == "Vertical") S().injectedVertical = raw;
  else if (name == "Horizontal") S().injectedHorizontal = raw;
  else Debug::LogWarning("input: no axis named \"", name, "\" to inject into");
}

void Input::SetAxisKeys(std::string_view name, KeyCode positive, KeyCode negative) {
  const std::array<KeyCode, 4>& d = name == "Vertical" ? kDefaultVerticalKeys : kDefaultHorizontalKeys;
  SetAxisKeys(name, positive, d[1], negative, d[3]);
}

void Input::SetAxisKeys(std::string_view name, KeyCode positive, KeyCode positive2, KeyCode negative,
                        KeyCode negative2) {
  const std::array<KeyCode, 4> k{positive, positive2, negative, negative2};
  if (name == "Vertical") S().verticalKeys = k;
  else if (name == "Horizontal") S().horizontalKeys = k;
  else Debug::LogWarning("input: no axis named \"", name, "\" to give keys to");
}

void Input::SetAcceleration(Vec3 a) { S().acceleration = a; }

void Input::Reset() {
  State& s = S();
  s.keys.fill(ButtonState{});
  s.mouse.fill(ButtonState{});
  s.heldKeys = s.heldButtons = 0;
  ++s.epoch;  // nothing stamped before the reset is current afterwards
  ++s.epoch;
  s.mousePosition = Vec2{};
  s.vertical = s.horizontal = 0;
  s.injectedVertical = s.injectedHorizontal = 0;
  s.verticalKeys = kDefaultVerticalKeys;
  s.horizontalKeys = kDefaultHorizontalKeys;
  s.touches.clear();
  s.touchesFromSdl = false;
  s.fingers.fill(Finger{});
  s.acceleration = Vec3{};
  s.padButtons.fill(ButtonState{});
  s.heldPadButtons = 0;
  for (PadSlot& p : s.pads) {
    p.axes.fill(0.f);
    p.fed = false;
  }
  s.padVertical = s.padHorizontal = 0;
}

Vec2 Input::WindowToScreen(float x, float y, int winW, int winH) {
  const float w = float(Screen::width()), h = float(Screen::height());
  const float sx = winW > 0 ? w / float(winW) : 1.f;
  const float sy = winH > 0 ? h / float(winH) : 1.f;
  // Pixel rows flip: the top row (y = 0) is row h - 1 counted from the bottom.
  return Vec2{x * sx, h - 1.f - y * sy};
}

void Input::HandleSdlEvent(const SDL_Event& e) {
  OpenDevices();
  State& s = S();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) break;  // held state already says so
      PressKey(e.key.keysym.sym, kFromKeyboard, e.type == SDL_KEYDOWN);
      break;
    case SDL_WINDOWEVENT:
      // Keys released while another window had focus never reach us: let go of them all.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        for (ButtonState& b : s.keys) Press(b, kFromKeyboard, false, s.heldKeys);
        for (ButtonState& b : s.mouse) Press(b, kFromKeyboard, false, s.heldButtons);
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // a finger; it comes as a touch too
      s.mousePosition = MouseToScreen(e.motion.windowID, e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      s.mousePosition = MouseToScreen(e.button.windowID, e.button.x, e.button.y);
      const int b = MouseIndex(e.button.button);
      if (b >= 0) Press(s.mouse[b], kFromKeyboard, e.type == SDL_MOUSEBUTTONDOWN, s.heldButtons);
      break;
    }
    case SDL_FINGERDOWN: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse, already handled
      Finger* f = FindFinger(e.tfinger.touchId, e.tfinger.fingerId);
      if (!f) {
        for (Finger& x : s.fingers)
          if (!x.used) {
            f = &x;
            break;
          }
      }
      if (!f) break;  // more fingers than we track
      *f = Finger{};
      f->used = true;
      f->touch = e.tfinger.touchId;
      f->finger = e.tfinger.fingerId;
      f->position = f->published = FingerToScreen(e.tfinger.x, e.tfinger.y);
      f->began = true;
      break;
    }
    case SDL_FINGERMOTION:
      if (Finger* f = FindFinger(e.tfinger.touchId, e.tfinger.fingerId))
        f->position = FingerToScreen(e.tfinger.x, e.tfinger.y);
      break;
    case SDL_FINGERUP:
      if (Finger* f = FindFinger(e.tfinger.touchId, e.tfinger.fingerId)) {
        f->position = FingerToScreen(e.tfinger.x, e.tfinger.y);
        f->ended = true;
      }
      break;
    case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); break;
    case SDL_CONTROLLERAXISMOTION:
      if (PadSlot* p = FindPad(e.caxis.which)) PadAxisEvent(*p, e.caxis.axis, e.caxis.value);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (PadSlot* p = FindPad(e.cbutton.which)) PadButtonEvent(*p, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERSENSORUPDATE:
      if (e.csensor.sensor == SDL_SENSOR_ACCEL) s.acceleration = TiltFromSensor(e.csensor.data);
      break;
    case SDL_SENSORUPDATE:
      if (SDL_Sensor* sensor = SDL_SensorFromInstanceID(e.sensor.which))
        if (SDL_SensorGetType(sensor) == SDL_SENSOR_ACCEL) s.acceleration = TiltFromSensor(e.sensor.data);
      break;
    default: break;
  }
}

// ---- vibration -------------------------------------------------------------------------------
namespace Handheld {
void Vibrate() {
  for (const PadSlot& p : S().pads) {
    if (!p.controller) continue;
    // About as long as a phone's default buzz.
    if (SDL_GameControllerRumble(p.controller, 0xC000, 0xFFFF, 400) == 0) return;
    Debug::Log("Vibrate (the game controller cannot rumble)");
    return;
  }
  Debug::Log("Vibrate");
}
}  // namespace Handheld

// ---- key names -------------------------------------------------------------------------------
namespace Key {
KeyCode FromName(std::string_view name) {
  if (name.empty() || name.size() > 64) return 0;
  // The engine's own constant names, for scripts written against them.
  struct Alias {
    std::string_view name;
    KeyCode code;
  };
  static constexpr Alias kAliases[] = {
      {"LeftShift", LeftShift}, {"RightShift", RightShift}, {"LeftCtrl", LeftCtrl},
      {"LeftControl", LeftCtrl}, {"Left Control", LeftCtrl}, {"RightCtrl", SDLK_RCTRL},
      {"RightControl", SDLK_RCTRL}, {"Right Control", SDLK_RCTRL}, {"Enter", Return},
  };
  for (const Alias& a : kAliases)
    if (a.name.size() == name.size() &&
        std::equal(name.begin(), name.end(), a.name.begin(),
                   [](char x, char y) { return SDL_tolower(x) == SDL_tolower(y); }))
      return a.code;
  const std::string z(name);
  // SDL lower-cases single letters itself and matches longer names without regard to case.
  return SDL_GetKeyFromName(z.c_str());
}
}  // namespace Key

namespace Pad {
PadButton ButtonFromName(std::string_view name) {
  if (name.empty() || name.size() > 32) return -1;
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(SDL_tolower(c));
  const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(lower.c_str());
  return b == SDL_CONTROLLER_BUTTON_INVALID ? -1 : static_cast<PadButton>(b);
}
PadAxis AxisFromName(std::string_view name) {
  if (name.empty() || name.size() > 32) return -1;
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(SDL_tolower(c));
  const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(lower.c_str());
  return a == SDL_CONTROLLER_AXIS_INVALID ? -1 : static_cast<PadAxis>(a);
}
std::string ButtonName(PadButton b) {
  if (b < 0 || b >= kPadButtons) return {};
  const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
  return n ? n : "";
}
}  // namespace Pad

}  // namespace eng
