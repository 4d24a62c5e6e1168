#pragma once
// Keys, named axes, pointer and touches, tilt, vibration and device facts.
// The input system (engine/input/InputSystem) feeds this state from SDL events at the start of
// each frame; the headless runner and tests inject keys and pointers directly.
// Key codes are SDL keycodes; Key::FromName takes SDL's key names ("Up", "Left", "Space", "X").
#include <SDL2/SDL_keycode.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

union SDL_Event;

namespace eng {

using KeyCode = int32_t;

namespace Key {
constexpr KeyCode Escape = SDLK_ESCAPE, Space = SDLK_SPACE, Return = SDLK_RETURN;
constexpr KeyCode Up = SDLK_UP, Down = SDLK_DOWN, Left = SDLK_LEFT, Right = SDLK_RIGHT;
constexpr KeyCode LeftShift = SDLK_LSHIFT, RightShift = SDLK_RSHIFT, LeftCtrl = SDLK_LCTRL;
constexpr KeyCode F11 = SDLK_F11;
constexpr KeyCode A = SDLK_a, B = SDLK_b, C = SDLK_c, D = SDLK_d, E = SDLK_e, F = SDLK_f, G = SDLK_g,
                  H = SDLK_h, I = SDLK_i, J = SDLK_j, K = SDLK_k, L = SDLK_l, M = SDLK_m, N = SDLK_n,
                  O = SDLK_o, P = SDLK_p, Q = SDLK_q, R = SDLK_r, S = SDLK_s, T = SDLK_t, U = SDLK_u,
                  V = SDLK_v, W = SDLK_w, X = SDLK_x, Y = SDLK_y, Z = SDLK_z;
constexpr KeyCode Alpha0 = SDLK_0, Alpha1 = SDLK_1, Alpha2 = SDLK_2, Alpha3 = SDLK_3;
// SDL key name -> code; 0 when unknown. Case-insensitive for single letters.
KeyCode FromName(std::string_view name);
}  // namespace Key

// Game-controller buttons and axes are SDL's (SDL_GameControllerButton / SDL_GameControllerAxis)
// and go by SDL's game-controller names: a, b, x, y, back, start, leftshoulder, rightshoulder,
// dpup, dpdown, dpleft, dpright, leftstick, rightstick, guide; leftx, lefty, rightx, righty,
// lefttrigger, righttrigger.
using PadButton = int;
using PadAxis = int;
namespace Pad {
// SDL game-controller name -> button or axis; -1 when unknown (case-insensitive).
PadButton ButtonFromName(std::string_view name);
PadAxis AxisFromName(std::string_view name);
// The SDL name of a button ("" when out of range).
std::string ButtonName(PadButton b);
}  // namespace Pad

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
struct Touch {
  int fingerId = 0;
  Vec2 position;  // screen pixels, origin bottom-left
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Keys: held, went down this frame, went up this frame.
  static bool GetKey(KeyCode k);
  static bool GetKeyDown(KeyCode k);
  static bool GetKeyUp(KeyCode k);
  static bool anyKey();
  // The key that went down this frame (the lowest keycode when several did), 0 when none: what a
  // key-binding screen waits for. Walks every key slot, so call it only while waiting.
  static KeyCode FirstKeyDown();
  // Named axes "Vertical" (Up/W +1, Down/S -1) and "Horizontal" (Right/D +1, Left/A -1), also from
  // a gamepad's left stick; GetAxis eases toward the raw value (3 units/s, snapping back through 0).
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);

  // Game controllers, all attached pads together (and the runner's): a button is held while any
  // pad holds it. Sticks read -1..1 after the dead zone (y positive downward, as SDL gives it),
  // triggers 0..1. The pad's own state: its buttons are no keyboard keys. The left stick's x is
  // the "Horizontal" axis and right trigger minus left trigger the "Vertical" axis.
  static bool GetPadButton(PadButton b);
  static bool GetPadButtonDown(PadButton b);
  static bool GetPadButtonUp(PadButton b);
  // The pad button that went down this frame (the lowest when several did), -1 when none.
  static PadButton FirstPadButtonDown();
  static float GetPadAxis(PadAxis a);

  // Pointer: mouse as a finger (button 0), in screen pixels, origin bottom-left.
  static Vec2 mousePosition();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static int touchCount();
  static Touch GetTouch(int i);

  // Device tilt as gravity in device axes (g units); zero on a desktop without sensors.
  static Vec3 acceleration();

  // ---- feeding (input system, runner, tests) ---------------------------------------------------
  // Start of a frame: ages the went-down/went-up edges and eases the axes by dt. An edge fed
  // between frames is seen by the next frame; one fed inside a frame (after this call) by that
  // frame. Without the input system (or calls to this) edges never age.
  static void BeginFrame(float unscaledDt);
  static void InjectKey(KeyCode k, bool down);
  static void InjectMouseButton(int button, bool down);
  static void InjectMousePosition(Vec2 p);
  static void SetTouches(std::vector<Touch> touches);
  static void InjectAxis(std::string_view name, float raw);  // gamepad stick; 0 clears
  // The keys of a named axis: positive and negative, each with its second key (W/S for
  // "Vertical", D/A for "Horizontal" by default; 0 for none). Reset() restores the defaults.
  static void SetAxisKeys(std::string_view name, KeyCode positive, KeyCode negative);
  static void SetAxisKeys(std::string_view name, KeyCode positive, KeyCode positive2, KeyCode negative,
                          KeyCode negative2);
  // A pad of the runner's (or a test's), fed through the same path as an SDL controller's events:
  // a button press or release, and an axis value (-1..1 for sticks, 0..1 for triggers; the dead
  // zone applies as to a real stick). It counts as attached once it has been fed.
  static void InjectPadButton(PadButton b, bool down);
  static void InjectPadAxis(PadAxis a, float value);
  static void SetAcceleration(Vec3 a);
  static void Reset();

  // One SDL event from the window's pump: keys, mouse (as finger 0), touches, game controllers
  // (added/removed, left stick, triggers, buttons) and accelerometers. The app registers it with
  // Window::AddEventHandler(&Input::HandleSdlEvent). Opens the controller and sensor subsystems
  // the first time it is called.
  static void HandleSdlEvent(const SDL_Event& e);
  // Window coordinates (points, origin top-left) to screen pixels (origin bottom-left) for a
  // window of winW x winH points whose drawable is Screen::width() x Screen::height() pixels.
  static Vec2 WindowToScreen(float x, float y, int winW, int winH);
  // True while a game controller is attached (or the runner's pad has been fed).
  static bool gamepadConnected();
};

// Vibration: gamepad rumble when one is attached, else a log line.
namespace Handheld {
void Vibrate();
}

// Facts about the machine the game runs on.
namespace SystemInfo {
int systemMemorySize();    // MB
int graphicsMemorySize();  // MB (the driver's figure, else an estimate: see SystemInfo.cpp)
int processorCount();
// The device language as an English name ("English", "German", "Turkish", ...).
std::string systemLanguage();
// A locale such as "de", "de_DE.UTF-8" or "pt-BR" as an English language name; "Unknown" when
// the language is not one we name. The C/POSIX locale counts as English.
std::string LanguageNameOfLocale(std::string_view locale);
}  // namespace SystemInfo

namespace Screen {
int width();
int height();
void SetSize(int w, int h);  // the window reports its drawable size here
float dpi();
// The screen's unsafe margins in pixels (a phone's notch, rounded corners, gesture bar): what the
// platform reports, or what --safe-area asks for on a desktop. Zero by default.
struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};
Insets safeInsets();
void SetSafeInsets(Insets i);  // negative margins count as 0
}  // namespace Screen

}  // namespace eng
