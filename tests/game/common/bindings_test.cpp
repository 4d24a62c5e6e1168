// The player's key and pad bindings: defaults from the vehicle settings, stored under their own
// keys, a clash refused, the pedals' keys given to the input axes, and no driving while paused.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/PrefStore.h"
#include "game/common/ControlBindings.h"

namespace {

using controls::Action;
namespace PlayerPrefs = eng::PlayerPrefs;

// Drives the control bindings through injected keys and real engine frames. A test changes
// bindings with the Bind calls, presses keys with Tap and Release, then reads the result from the
// controls functions, the input axes or the stored preferences. Bindings, input and time scale
// outlive a single test, so they are reset on both sides of it.
class Bindings : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Engine::Reset();
    eng::Input::Reset();
    eng::InputSystem::Install();
    PlayerPrefs::Open(":memory:");
    eng::Time::timeScale = 1.f;
    // Reload has to come after Open, because it reads the bindings from the store that is open at
    // that moment.
    controls::Reload();
  }
  void TearDown() override {
    controls::ResetAll();
    eng::Input::Reset();
    eng::Time::timeScale = 1.f;
  }
  // The key stays down after the frame, so a test can query the press straight away and must call
  // Release before it checks another key.
  void Tap(eng::KeyCode k) {
    eng::Input::InjectKey(k, true);
    eng::Engine::Get().Frame(1.f / 60);
  }
  void Release(eng::KeyCode k) {
    eng::Input::InjectKey(k, false);
    eng::Engine::Get().Frame(1.f / 60);
  }
};

TEST_F(Bindings, DefaultsAreTheSettingsKeysAndThePadButtons) {
  EXPECT_EQ(controls::KeyName(Action::LeverToDrive), "Left Shift");
  EXPECT_EQ(controls::KeyName(Action::LeverToPark), "Left Ctrl");
  EXPECT_EQ(controls::KeyName(Action::Handbrake), "Space");
  EXPECT_EQ(controls::KeyName(Action::Recover), "Backspace");
  EXPECT_EQ(controls::PadName(Action::LeverToDrive), "rightshoulder");
  EXPECT_EQ(controls::PadName(Action::Pause), "start");
  EXPECT_EQ(controls::PadName(Action::Gas), "") << "the pedals are the triggers";
}

TEST_F(Bindings, ABindingIsStoredUnderItsOwnKeyAndAClashIsRefused) {
  Action clash = Action::Count;
  // On refusal, clash receives the action that already holds the key: F belongs to WinchSearch.
  EXPECT_FALSE(controls::BindKey(Action::Camera, eng::Key::F, &clash));
  EXPECT_EQ(clash, Action::WinchSearch);
  EXPECT_FALSE(controls::BindKey(Action::Camera, eng::Key::W, &clash)) << "W stays the second gas key";
  EXPECT_EQ(clash, Action::Gas);
  EXPECT_FALSE(controls::BindPad(Action::Camera, SDL_CONTROLLER_BUTTON_Y, &clash));
  EXPECT_EQ(clash, Action::DriveToggle);
  EXPECT_EQ(controls::KeyOf(Action::Camera), eng::Key::C) << "a refused binding changes nothing";
  EXPECT_FALSE(PlayerPrefs::HasKey("KeyBindCamera"));

  EXPECT_TRUE(controls::BindKey(Action::Camera, eng::Key::V));
  EXPECT_TRUE(controls::BindKey(Action::Camera, eng::Key::V)) << "its own key again";
  EXPECT_EQ(PlayerPrefs::GetInt("KeyBindCamera"), eng::Key::V);
  EXPECT_TRUE(controls::BindPad(Action::Camera, SDL_CONTROLLER_BUTTON_DPAD_UP));
  EXPECT_EQ(PlayerPrefs::GetInt("PadBindCamera"), SDL_CONTROLLER_BUTTON_DPAD_UP);
  controls::Reload();
  EXPECT_EQ(controls::KeyOf(Action::Camera), eng::Key::V) << "read back from the store";
  Tap(eng::Key::V);
  EXPECT_TRUE(controls::Pressed(Action::Camera));
  Release(eng::Key::V);

  // A broken stored value keeps the default.
  PlayerPrefs::SetInt("KeyBindHeadView", -5);
  // Neither -5 nor 999 names a key or pad button, so Reload falls back to X and the right stick
  // separately for each device.
  PlayerPrefs::SetInt("PadBindHeadView", 999);
  controls::Reload();
  EXPECT_EQ(controls::KeyOf(Action::HeadView), eng::Key::X);
  EXPECT_EQ(controls::PadOf(Action::HeadView), SDL_CONTROLLER_BUTTON_RIGHTSTICK);

  controls::ResetAll();
  EXPECT_EQ(controls::KeyOf(Action::Camera), eng::Key::C);
  EXPECT_FALSE(PlayerPrefs::HasKey("KeyBindCamera"));
}

TEST_F(Bindings, ThePedalKeysDriveTheAxisAndDrivingWaitsWhilePaused) {
  ASSERT_TRUE(controls::BindKey(Action::Gas, eng::Key::G));
  Tap(eng::Key::G);
  EXPECT_EQ(eng::Input::GetAxisRaw("Vertical"), 1.f);
  // G must be up before Up is tried, or its own 1 on the axis would hide whether Up still drives
  // it.
  Release(eng::Key::G);
  Tap(eng::Key::Up);
  EXPECT_EQ(eng::Input::GetAxisRaw("Vertical"), 0.f) << "Up is free now";
  Release(eng::Key::Up);

  // Time scale 0 is what counts as paused here: the lever's press is dropped, while Pause still
  // answers so the player can get out again.
  eng::Time::timeScale = 0.f;
  Tap(eng::Key::LeftShift);
  EXPECT_FALSE(controls::Pressed(Action::LeverToDrive));
  Release(eng::Key::LeftShift);
  Tap(eng::Key::Escape);
  EXPECT_TRUE(controls::Pressed(Action::Pause)) << "pause works while paused";
}

}  // namespace
