/*
 * Feeds injected keys, hand-built SDL events and environment variables into the input and platform
 * layer, then reads the results back through the calls game code uses. The fixture resets engine
 * and input, installs the input system and fixes the screen at 800x600, so pixel results can be
 * worked out by hand. Edges and touch phases belong to a frame, so these tests inject, run a
 * frame, then check. Input state is static and carries over between steps, which makes the order
 * of rows in the stateful tables part of the test.
 */
#include "engine/input/Input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"

namespace eng {

// Records what game code sees of one key during its Update.
class KeyProbe : public Component {
 public:
  // Static, so the test can read the results without holding the component. They keep the values
  // of the last Update, so a check means something only after a Frame.
  static inline KeyCode key = Key::Space;
  static inline bool down = false, held = false, up = false;
  void Update() override {
    down = Input::GetKeyDown(key);
    held = Input::GetKey(key);
    up = Input::GetKeyUp(key);
  }
};
ENG_REGISTER(KeyProbe) {}

namespace {

// A system that runs after input in the same phase, the way a window pumping its events inside
// the frame would.
class LateInjector : public System {
 public:
  // Must sort after the input system. If it ran first, the in-frame rows would inject before
  // input's BeginFrame and merely repeat the between-frame rows.
  int order() const override { return 0; }
  void BeginFrame() override {
    // Fires once and is then cleared, so an event cannot repeat in a later frame. The test for
    // empty matters because calling an empty std::function throws.
    if (action) action();
    action = nullptr;
  }
  std::function<void()> action;
};

class InputTest : public ::testing::Test {
 protected:
  // Reset comes before Install so the input system goes into the engine the test will run.
  // Draining the log drops lines from earlier tests, which would otherwise upset the tests that
  // count or search log lines.
  void SetUp() override {
    Engine::Reset();
    Input::Reset();
    SetLogEcho(false);
    TakeLogLines();
    InputSystem::Install();
    Screen::SetSize(800, 600);
  }
  // Input state is static and outlives the fixture, so a key left held here would still be down in
  // the next test.
  void TearDown() override { Input::Reset(); }
  void Frame(float dt = 1.f / 60) { Engine::Get().Frame(dt); }
};

TEST_F(InputTest, KeyEdgesLastOneFrameWhereverTheEventArrives) {
  GameObject::Create("probe")->AddComponent<KeyProbe>();
  LateInjector late;
  // The engine is given the address of a local, so RemoveSystem has to run before this function
  // returns. The checks in between are EXPECTs, not ASSERTs, because an ASSERT would return early
  // and skip it.
  Engine::Get().AddSystem(&late);
  struct Step {
    const char* what;
    std::function<void()> before;  // between frames
    std::function<void()> inside;  // inside the frame, after input's BeginFrame
    bool down, held, up;
  };
  auto press = [] { Input::InjectKey(Key::Space, true); };
  auto release = [] { Input::InjectKey(Key::Space, false); };
  // The rows are one continuous story, each starting from the key state the previous one left. In
  // the tap row both edges are reported although the key ends up, so down and up are true while
  // held is false.
  const Step steps[] = {
      {"pressed before the frame", press, nullptr, true, true, false},
      {"still held", nullptr, nullptr, false, true, false},
      {"repeat press while held is no new edge", press, nullptr, false, true, false},
      {"released", release, nullptr, false, false, true},
      {"idle", nullptr, nullptr, false, false, false},
      {"tap within one frame", [] { Input::InjectKey(Key::Space, true); Input::InjectKey(Key::Space, false); },
       nullptr, true, false, true},
      {"idle after tap", nullptr, nullptr, false, false, false},
      {"pressed inside the frame", nullptr, press, true, true, false},
      {"held after an in-frame press", nullptr, nullptr, false, true, false},
      {"released inside the frame", nullptr, release, false, false, true},
      {"idle again", nullptr, nullptr, false, false, false},
  };
  for (const Step& s : steps) {
    if (s.before) s.before();
    late.action = s.inside;
    Frame();
    EXPECT_EQ(KeyProbe::down, s.down) << s.what;
    EXPECT_EQ(KeyProbe::held, s.held) << s.what;
    EXPECT_EQ(KeyProbe::up, s.up) << s.what;
  }
  EXPECT_FALSE(Input::anyKey());
  // No Frame follows: anyKey has to see the injected press at once, unlike the edges, which are
  // checked after a frame.
  Input::InjectKey(Key::W, true);
  EXPECT_TRUE(Input::anyKey());
  Engine::Get().RemoveSystem(&late);
}

TEST_F(InputTest, AxesEaseAtThreePerSecondAndSnapThroughZeroOnReversal) {
  const float dt = 0.1f;
  struct Step {
    const char* what;
    std::vector<std::pair<KeyCode, bool>> keys;
    float raw, eased;
  };
  // One frame of 0.1 s at 3 per second moves the eased value by 0.3. Release takes 1 to 0.7;
  // pressing S then drops 0.7 to 0 before stepping to -0.3, where plain easing would give 0.4.
  // With W and S both down the target is 0, so -0.6 climbs back to -0.3.
  const Step steps[] = {
      {"Up pressed", {{Key::Up, true}}, 1.f, 0.3f},
      {"Up held", {}, 1.f, 0.6f},
      {"Up held", {}, 1.f, 0.9f},
      {"reaches 1 and stays", {}, 1.f, 1.f},
      {"released: falls back", {{Key::Up, false}}, 0.f, 0.7f},
      {"reversal snaps to 0 first", {{Key::S, true}}, -1.f, -0.3f},
      {"S held", {}, -1.f, -0.6f},
      {"W and S together cancel", {{Key::W, true}}, 0.f, -0.3f},
      {"both released", {{Key::W, false}, {Key::S, false}}, 0.f, 0.f},
      {"W alone", {{Key::W, true}}, 1.f, 0.3f},
  };
  for (const Step& s : steps) {
    for (auto [k, down] : s.keys) Input::InjectKey(k, down);
    Frame(dt);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), s.raw) << s.what;
    EXPECT_NEAR(Input::GetAxis("Vertical"), s.eased, 1e-5) << s.what;
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.f) << s.what << ": vertical keys leak into Horizontal";
  }

  // Horizontal: Right/D positive, Left/A negative; an analog stick beyond the keys wins.
  Input::InjectKey(Key::W, false);
  // Leaves the eased Horizontal at -0.3, the starting value that the reversal to the right needs
  // further down.
  Input::InjectKey(Key::A, true);
  Frame(dt);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.f);
  Input::InjectKey(Key::A, false);
  Input::InjectKey(Key::Right, true);
  Frame(dt);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.f);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-5) << "moving right from -0.3 snaps through 0";
  Input::InjectKey(Key::Right, false);
  Input::InjectAxis("Horizontal", -0.5f);
  Frame(dt);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -0.5f);
  // Time standing still eases nothing; a bad frame time is treated as none.
  const float before = Input::GetAxis("Horizontal");
  // Calls input directly, so just the time step is under test. A NaN that got into the easing
  // would make the axis NaN, and since NaN equals nothing, the comparison below would fail.
  Input::BeginFrame(0.f);
  Input::BeginFrame(std::nanf(""));
  EXPECT_EQ(Input::GetAxis("Horizontal"), before);

  // The stick is still at -0.5 and no frame is run: the raw axis is worked out from the current
  // keys and stick, and the larger magnitude, 1 against 0.5, wins.
  Input::InjectKey(Key::D, true);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.f) << "full key press beats a half stick";
}

TEST_F(InputTest, UnknownAxisReadsZeroAndSaysSoOnce) {
  EXPECT_EQ(Input::GetAxis("Jump"), 0.f);
  EXPECT_EQ(Input::GetAxisRaw("Jump"), 0.f);
  // SetUp emptied the log, so the count covers just the two reads above. They share one warning:
  // the raw read must not report the name again.
  int lines = 0;
  for (const std::string& l : TakeLogLines()) lines += l.find("Jump") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST(KeyNames, FromNameMatchesSdlNames) {
  // Case is ignored, and "LeftShift" is accepted beside the spaced form. The whole string has to
  // match, so "Up Up" gives 0, the same answer as an unknown name.
  struct Case {
    const char* name;
    KeyCode code;
  } cases[] = {
      {"Up", Key::Up},          {"Down", Key::Down},           {"Left", Key::Left},
      {"Right", Key::Right},    {"Space", Key::Space},         {"Escape", Key::Escape},
      {"Return", Key::Return},  {"X", Key::X},                 {"x", Key::X},
      {"f", Key::F},            {"N", Key::N},                 {"1", Key::Alpha1},
      {"Left Shift", Key::LeftShift}, {"left shift", Key::LeftShift}, {"Left Ctrl", Key::LeftCtrl},
      {"LeftShift", Key::LeftShift}, {"F11", Key::F11},
      {"", 0},                  {"NoSuchKey", 0},              {"Up Up", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Key::FromName(c.name), c.code) << '"' << c.name << '"';
}

// SDL_Event is a union, so only the member that belongs to the type may be filled in. Any type
// other than motion is built as a left-button event.
SDL_Event MouseEvent(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// SDL counts y down from the top, the screen counts it up from the bottom, so y becomes 599 - y:
// 50 gives 549. In a scaled window the scaling comes first: (100, 50) doubles to (200, 100), and
// 599 - 100 is 499.
TEST_F(InputTest, MouseIsAFingerWithOriginBottomLeft) {
  struct Case {
    int x, y;
    Vec2 want;
  } cases[] = {{0, 0, {0, 599}}, {799, 599, {799, 0}}, {100, 50, {100, 549}}};
  for (const Case& c : cases) {
    Input::HandleSdlEvent(MouseEvent(SDL_MOUSEMOTION, c.x, c.y));
    EXPECT_EQ(Input::mousePosition(), c.want) << c.x << "," << c.y;
  }
  // A window of 400x300 points with an 800x600 drawable (high-density display).
  EXPECT_EQ(Input::WindowToScreen(100, 50, 400, 300), (Vec2{200, 499}));

  // A button event also carries the pointer position, so the press alone moves the mouse to (10,
  // 599 - 20).
  Input::HandleSdlEvent(MouseEvent(SDL_MOUSEBUTTONDOWN, 10, 20));
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), (Vec2{10, 579}));
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  Input::HandleSdlEvent(MouseEvent(SDL_MOUSEBUTTONUP, 10, 20));
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));

  // Mouse events SDL makes up from a finger are not a second pointer.
  Input::HandleSdlEvent(MouseEvent(SDL_MOUSEMOTION, 400, 300, SDL_TOUCH_MOUSEID));
  // Had the finger's event been taken, the position would now be (400, 299).
  EXPECT_EQ(Input::mousePosition(), (Vec2{10, 579}));
  // Button numbers outside the valid range, below or above, read as not pressed.
  EXPECT_FALSE(Input::GetMouseButton(-1));
  EXPECT_FALSE(Input::GetMouseButtonDown(99));
}

// SDL gives finger positions as fractions of the window, from 0 to 1 with y downwards. The touch
// device id is fixed, so the finger id alone tells two fingers apart.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID id, float nx, float ny) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 7;
  e.tfinger.fingerId = id;
  e.tfinger.x = nx;
  e.tfinger.y = ny;
  return e;
}

// Fractions scale by the full size: 0.25 * 800 is 200 and (1 - 0.25) * 600 is 450. There is no
// minus one here, unlike the mouse, which maps whole pixels.
TEST_F(InputTest, TouchesGoThroughTheirPhasesInScreenPixels) {
  Input::HandleSdlEvent(FingerEvent(SDL_FINGERDOWN, 42, 0.25f, 0.25f));
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_EQ(t.position, (Vec2{200, 450}));  // a quarter down from the top is 3/4 up

  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  // Moving from 0.25 to 0.5 of the width is 400 - 200, hence the delta of 200. The second finger
  // takes index 1 because it came down later.
  Input::HandleSdlEvent(FingerEvent(SDL_FINGERMOTION, 42, 0.5f, 0.25f));
  Input::HandleSdlEvent(FingerEvent(SDL_FINGERDOWN, 43, 0.75f, 0.75f));
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  EXPECT_EQ(t.deltaPosition, (Vec2{200, 0}));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  EXPECT_NE(Input::GetTouch(0).fingerId, Input::GetTouch(1).fingerId);

  // An ended touch stays in the list for one frame so game code can see the Ended phase; the count
  // is still 2.
  Input::HandleSdlEvent(FingerEvent(SDL_FINGERUP, 42, 0.5f, 0.25f));
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // With the first finger gone, the second moves down to index 0. An index is therefore no lasting
  // name for a finger; fingerId is.
  Frame();
  ASSERT_EQ(Input::touchCount(), 1) << "an ended touch is gone the frame after";
  EXPECT_EQ(Input::GetTouch(0).position, (Vec2{600, 150}));

  // Two frames are needed: the first reports Ended, the second drops the touch.
  Input::HandleSdlEvent(FingerEvent(SDL_FINGERUP, 43, 0.75f, 0.75f));
  Frame();
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  // Asking for a touch that is not there is a log line and an empty touch, not a crash.
  EXPECT_EQ(Input::GetTouch(3).fingerId, 0);
  EXPECT_TRUE(LogContains("GetTouch(3)"));

  // Touches the runner sets stay until it changes them.
  Input::SetTouches({Touch{5, {1, 2}, {}, TouchPhase::Began}});
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 5);
}

TEST_F(InputTest, VibrateWithoutAControllerIsALogLine) {
  // The log line is expected only when nothing can rumble, so a machine with a pad attached skips
  // the test.
  if (Input::gamepadConnected()) GTEST_SKIP() << "a real controller is attached";
  Handheld::Vibrate();
  EXPECT_TRUE(LogContains("Vibrate"));
}

// Runs with one environment variable set (or unset), restoring it afterwards.
class EnvGuard {
 public:
  // A null value means unset the variable. The old value is copied into a string because the
  // pointer from getenv may go stale once the environment changes.
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // An empty old_ means the variable did not exist, which is different from existing with an empty
  // value, so it is unset again. Guards on the same name unwind in reverse order, each restoring
  // what it found.
  ~EnvGuard() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Just the pointer is kept, so the name must outlive the guard; the callers pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SystemLanguage, LocalesMapToEnglishNames) {
  // Encoding and @ suffixes do not matter, "-" works like "_", and case is ignored. Chinese is the
  // one language here where region or script picks the name: TW and Hant give Traditional, CN
  // gives Simplified.
  struct Case {
    const char* locale;
    const char* name;
  } cases[] = {
      {"de_DE.UTF-8", "German"},   {"tr_TR", "Turkish"},     {"pt-BR", "Portuguese"},
      {"pt_PT", "Portuguese"},     {"ru", "Russian"},        {"fr_CA", "French"},
      {"it_IT@euro", "Italian"},   {"es_ES", "Spanish"},     {"ja_JP.UTF-8", "Japanese"},
      {"en_US.UTF-8", "English"},  {"EN_gb", "English"},     {"C", "English"},
      {"POSIX", "English"},        {"C.UTF-8", "English"},   {"zh_TW", "ChineseTraditional"},
      {"zh-Hant-HK", "ChineseTraditional"}, {"zh_CN", "ChineseSimplified"},
      {"nb_NO", "Norwegian"},      {"xx_YY", "Unknown"},     {"", "Unknown"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SystemInfo::LanguageNameOfLocale(c.locale), c.name) << '"' << c.locale << '"';
}

TEST(SystemLanguage, OverrideAndDesktopLocale) {
  {
    // The override may be a language name in any case or, as in the next block, a locale.
    EnvGuard lang("TRUCK_LANGUAGE", "german");
    EXPECT_EQ(SystemInfo::systemLanguage(), "German");
  }
  {
    EnvGuard lang("TRUCK_LANGUAGE", "ja_JP.UTF-8");
    EXPECT_EQ(SystemInfo::systemLanguage(), "Japanese");
  }
  // No override: the desktop's locale settings decide.
  EnvGuard none("TRUCK_LANGUAGE", nullptr);
  // These could decide the language ahead of LANG on the machine running the test, so they are
  // cleared until the test ends, covering both blocks below.
  EnvGuard language("LANGUAGE", nullptr);
  EnvGuard all("LC_ALL", nullptr);
  EnvGuard messages("LC_MESSAGES", nullptr);
  {
    EnvGuard lang("LANG", "tr_TR.UTF-8");
    EXPECT_EQ(SystemInfo::systemLanguage(), "Turkish");
  }
  {
    EnvGuard lang("LANG", "C");
    EXPECT_EQ(SystemInfo::systemLanguage(), "English");
  }
}

// The pad's own state: its buttons are no keys, an edge lasts one frame, the triggers are the
// pedals and the stick's x the steering after the dead zone; names are SDL's.
TEST_F(InputTest, PadButtonsAndAxesHaveTheirOwnState) {
  EXPECT_EQ(Pad::ButtonFromName("rightshoulder"), SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  EXPECT_EQ(Pad::ButtonFromName("A"), SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(Pad::ButtonFromName("nonsense"), -1);
  EXPECT_EQ(Pad::AxisFromName("righttrigger"), SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  // Buttons and axes are looked up separately: "a" names a button, so as an axis it is unknown and
  // gives -1.
  EXPECT_EQ(Pad::AxisFromName("a"), -1);
  EXPECT_EQ(Pad::ButtonName(SDL_CONTROLLER_BUTTON_BACK), "back");

  Input::InjectPadButton(SDL_CONTROLLER_BUTTON_A, true);
  Frame();
  EXPECT_TRUE(Input::GetPadButtonDown(SDL_CONTROLLER_BUTTON_A));
  EXPECT_TRUE(Input::GetPadButton(SDL_CONTROLLER_BUTTON_A));
  EXPECT_FALSE(Input::GetKey(Key::Space)) << "pad A is no keyboard key";
  EXPECT_FALSE(Input::anyKey());
  Frame();
  EXPECT_FALSE(Input::GetPadButtonDown(SDL_CONTROLLER_BUTTON_A));
  Input::InjectPadButton(SDL_CONTROLLER_BUTTON_A, false);
  Frame();
  EXPECT_TRUE(Input::GetPadButtonUp(SDL_CONTROLLER_BUTTON_A));
  EXPECT_FALSE(Input::GetPadButton(SDL_CONTROLLER_BUTTON_A));
  EXPECT_TRUE(Input::gamepadConnected()) << "the fed pad counts as attached";

  // Each trigger is set back to 0 before the next row because both feed Vertical, right adding and
  // left subtracting. No Frame is run, so raw axes must follow the pad's current state.
  struct Case {
    int axis;
    float value;
    const char* named;
    float raw;
  } cases[] = {
      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.f, "Vertical", 1.f},
      {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.f, "Vertical", 0.f},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1.f, "Vertical", -1.f},
      {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.f, "Vertical", 0.f},
      {SDL_CONTROLLER_AXIS_LEFTX, -1.f, "Horizontal", -1.f},
      {SDL_CONTROLLER_AXIS_LEFTX, 0.1f, "Horizontal", 0.f},  // inside the dead zone
      {SDL_CONTROLLER_AXIS_LEFTY, -1.f, "Vertical", 0.f},    // the stick no longer gives gas
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.axis) + " at " + std::to_string(c.value));
    Input::InjectPadAxis(c.axis, c.value);
    EXPECT_NEAR(Input::GetAxisRaw(c.named), c.raw, 1e-3f);
  }
  // The stick's y is still readable as a pad axis even though it no longer feeds Vertical.
  EXPECT_NEAR(Input::GetPadAxis(SDL_CONTROLLER_AXIS_LEFTY), -1.f, 1e-3f);
}

// A controller plugged in and out while the game runs: SDL's virtual joystick stands in for it.
TEST_F(InputTest, ControllerHotPlugAttachesAndReleasesItsButtons) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
  // The update makes SDL sample its devices and queue events; the loop then empties the queue into
  // Input. Without the update, changes to the virtual pad might not show up as events.
  auto pump = [] {
    SDL_GameControllerUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Input::HandleSdlEvent(e);
  };
  pump();
  // Taken after a first pump, so a real controller already plugged in counts. The last check
  // compares with this value instead of assuming no pad.
  const bool before = Input::gamepadConnected();
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  pump();
  EXPECT_TRUE(Input::gamepadConnected());
  bool logged = false;
  for (const std::string& l : TakeLogLines()) logged |= l.find("game controller attached") != std::string::npos;
  EXPECT_TRUE(logged);
  // Attaching returns a device index, while lookup needs an instance id. SDL finds a joystick this
  // way only if it has been opened, so a non-null result also shows that Input opened the pad.
  SDL_Joystick* js = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(js, nullptr);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_START, 1);
  // 32767 is the top of SDL's signed 16-bit axis range and should read as a full 1 on Vertical.
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  pump();
  Frame();
  EXPECT_TRUE(Input::GetPadButtonDown(SDL_CONTROLLER_BUTTON_START));
  EXPECT_NEAR(Input::GetAxisRaw("Vertical"), 1.f, 1e-3f);
  // START and the trigger are still held when the pad goes, so the next frame must show an up edge
  // and a zero axis instead of stuck input.
  SDL_JoystickDetachVirtual(index);
  pump();
  Frame();
  EXPECT_FALSE(Input::GetPadButton(SDL_CONTROLLER_BUTTON_START)) << "a pulled pad lets go of its buttons";
  EXPECT_TRUE(Input::GetPadButtonUp(SDL_CONTROLLER_BUTTON_START));
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.f);
  EXPECT_EQ(Input::gamepadConnected(), before);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST(SystemFacts, PlausibleAndOverridable) {
  {
    // Clears the overrides so the machine's own figures are read. These vary, hence bounds instead
    // of exact values.
    EnvGuard a("TRUCK_SYSTEM_MEMORY_MB", nullptr), b("TRUCK_PROCESSOR_COUNT", nullptr),
        c("TRUCK_GRAPHICS_MEMORY_MB", nullptr);
    EXPECT_GT(SystemInfo::systemMemorySize(), 64);
    EXPECT_GE(SystemInfo::processorCount(), 1);
    EXPECT_GT(SystemInfo::graphicsMemorySize(), 0);
    EXPECT_LE(SystemInfo::graphicsMemorySize(), 1 << 20);
  }
  // The getters have already been called above, so these exact values also show that overrides are
  // looked up again and not fixed at the first call.
  EnvGuard a("TRUCK_SYSTEM_MEMORY_MB", "2048"), b("TRUCK_PROCESSOR_COUNT", "2"),
      c("TRUCK_GRAPHICS_MEMORY_MB", "512");
  EXPECT_EQ(SystemInfo::systemMemorySize(), 2048);
  EXPECT_EQ(SystemInfo::processorCount(), 2);
  EXPECT_EQ(SystemInfo::graphicsMemorySize(), 512);
  // Stacks on the guard for the same variable: this one puts back "2" first, then the outer one
  // restores the original.
  EnvGuard bad("TRUCK_PROCESSOR_COUNT", "lots");
  EXPECT_GE(SystemInfo::processorCount(), 1) << "a malformed override is ignored";
}

TEST(ScreenSize, KeepsTheLastRealSize) {
  // Screen size is global and this test leaves it changed; fixture tests are unaffected because
  // SetUp sets their own.
  Screen::SetSize(1024, 768);
  Screen::SetSize(0, 0);  // minimised
  EXPECT_EQ(Screen::width(), 1024);
  EXPECT_EQ(Screen::height(), 768);
  EXPECT_GT(Screen::dpi(), 0.f);
}

}  // namespace
}  // namespace eng
