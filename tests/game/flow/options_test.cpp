// The options panel: loading its controls without side effects, the 0.01 s guard of the
// drop-downs, each setting stored and applied, the steering toggles.
#include "tests/game/flow/FlowFixture.h"

#include "engine/audio/AudioListener.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Selectable.h"
#include "game/options/Options.h"

namespace PlayerPrefs = eng::PlayerPrefs;

namespace flowtest {
namespace {

// Builds an options panel by hand and wires it to Options. Each control's change event calls the
// matching handler and drops the event's value, so a handler has to read the control through the
// fields of opt. The panel stays inactive until a test has stored its preferences and switches it
// on, which is when loading and the drop-down guard begin.
class OptionsTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // A level that differs from the ones the tests pick later (0, 1 and 3), so a change or its
    // absence shows.
    eng::QualitySettings::SetQualityLevel(2);
    eng::AudioListener::pause = false;
    panel = Make("Options");
    // Hidden before Options is added, so that the component does not start on preferences the test
    // has yet to store.
    panel->SetActive(false);
    opt = panel->AddComponent<Options>();
    slider = Make("Sens", panel)->AddComponent<eng::Slider>();
    slider->onValueChanged.listeners.Subscribe([this](const eng::Value&) { opt->ChangeSens(); });
    // The member function pointer lets one helper wire three drop-downs, each to its own Options
    // method.
    auto dropdown = [&](const char* name, std::vector<std::string> items, void (Options::*handler)()) {
      auto* d = Make(name, panel)->AddComponent<eng::Dropdown>();
      d->options = std::move(items);
      d->onValueChanged.listeners.Subscribe([this, handler](const eng::Value&) { (opt->*handler)(); });
      return d;
    };
    quality = dropdown("Quality", {"Low", "Medium", "High", "Ultra"}, &Options::ChangeQuality);
    volume = dropdown("Volume", {"On", "Off"}, &Options::ChangeVolume);
    vibration = dropdown("Vibration", {"Off", "On"}, &Options::ChangeVibration);
    for (int i = 0; i < 3; ++i) {
      auto* t = Make("Method" + std::to_string(i), panel)->AddComponent<eng::Toggle>();
      // Set silently and before the listener exists, so building the panel cannot reach Methoder.
      t->SetIsOnWithoutNotify(false);
      // i is captured by value, so each toggle reports its own index for as long as it lives.
      t->onValueChanged.listeners.Subscribe([this, i](const eng::Value&) { opt->Methoder(i); });
      toggles.push_back(t);
    }
    level = Make("SoundLevel", panel)->AddComponent<eng::Slider>();
    level->onValueChanged.listeners.Subscribe([this](const eng::Value&) { opt->ChangeSoundLevel(); });
    opt->soundLevel = level;
    opt->sens = slider;
    opt->quality = quality;
    opt->volume = volume;
    opt->vibration = vibration;
    // Order matters: Methods[i] must be the toggle whose listener passes i to Methoder.
    for (auto* t : toggles) opt->Methods.emplace_back(t);
  }
  void TearDown() override {
    // Both listener settings are static and would carry over into later tests.
    eng::AudioListener::pause = false;
    eng::AudioListener::volume = 1.f;
    FlowTest::TearDown();
  }

  eng::GameObject* panel;
  Options* opt;
  eng::Slider* slider;
  eng::Slider* level;
  eng::Dropdown *quality, *volume, *vibration;
  std::vector<eng::Toggle*> toggles;
};

TEST_F(OptionsTest, FirstOpenLoadsTheControlsAndWritesOnlySensAndSteer) {
  PlayerPrefs::SetFloat("Sens", 0.3f);
  PlayerPrefs::SetInt("Steer", 1);
  PlayerPrefs::SetInt("Vlm", 1);
  PlayerPrefs::SetInt("Vbr", 0);
  // Taken once all four keys are stored, so writing Sens and Steer back with the same values
  // leaves the snapshot equal, while any added key would show.
  const auto before = Snapshot();
  panel->SetActive(true);
  // Runs well past the 0.01 s guard, so a write that comes only after the wait is caught as well.
  Run(0.1f);
  EXPECT_FLOAT_EQ(slider->value, 0.3f);
  EXPECT_EQ(quality->value, 2);  // the engine's level, not the (absent) stored one
  EXPECT_EQ(volume->value, 1);
  EXPECT_EQ(vibration->value, 0);
  EXPECT_FALSE(toggles[0]->isOn);
  EXPECT_TRUE(toggles[1]->isOn);
  EXPECT_FALSE(toggles[2]->isOn);
  EXPECT_EQ(Snapshot(), before) << "no key added, none changed";
  EXPECT_EQ(eng::QualitySettings::GetQualityLevel(), 2);
  EXPECT_FALSE(eng::AudioListener::pause) << "the stored sound setting is not re-applied";
}

TEST_F(OptionsTest, DropDownChangesWithinTheFirstHundredthOfASecondAreIgnored) {
  PlayerPrefs::SetInt("Vlm", 1);
  panel->SetActive(true);
  // 0.005 s is half the guard, so the three changes below must reach neither the preferences nor
  // the engine.
  eng::Engine::Get().Frame(0.005f);
  volume->value = 0;
  quality->value = 0;
  vibration->value = 1;
  EXPECT_EQ(PlayerPrefs::GetInt("Vlm"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("Qlty"));
  EXPECT_FALSE(PlayerPrefs::HasKey("Vbr"));
  EXPECT_EQ(eng::QualitySettings::GetQualityLevel(), 2);

  // Brings the total to 0.015 s, past the guard.
  eng::Engine::Get().Frame(0.01f);
  volume->value = 1;
  EXPECT_EQ(PlayerPrefs::GetInt("Vlm"), 1);
  // "Vlm" held 1 already, so the pause flag is what proves that the handler ran this time.
  EXPECT_TRUE(eng::AudioListener::pause);
  volume->value = 0;
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(PlayerPrefs::GetInt("Vlm", -1), 0);
  EXPECT_FALSE(eng::AudioListener::pause);
  quality->value = 3;
  EXPECT_EQ(PlayerPrefs::GetInt("Qlty"), 3);
  EXPECT_EQ(eng::QualitySettings::GetQualityLevel(), 3);
  vibration->value = 0;
  EXPECT_EQ(PlayerPrefs::GetInt("Vbr", -1), 0);
}

// A stored value that is no option works as 0 (only 1 mutes or vibrates): the panel shows what it
// does, writes it back, and picking the other option then takes effect.
TEST_F(OptionsTest, OutOfRangeSoundAndVibrationShowWhatTheyDoAndPickingTheOtherWorks) {
  struct Case {
    int stored;
    int shown;
  } cases[] = {{2, 0}, {-1, 0}, {7, 0}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // SetUp appends to toggles but overwrites the other members; without this the new panel's
    // Methods would also take in the toggles of an earlier one.
    toggles.clear();
    SetUp();
    PlayerPrefs::SetInt("Vlm", c.stored);
    PlayerPrefs::SetInt("Vbr", c.stored);
    eng::AudioListener::pause = PlayerPrefs::GetInt("Vlm") == 1;  // as the level start applies it
    panel->SetActive(true);
    Run(0.05f);
    EXPECT_EQ(volume->value, c.shown);
    EXPECT_EQ(vibration->value, c.shown);
    EXPECT_EQ(PlayerPrefs::GetInt("Vlm"), c.shown);
    EXPECT_EQ(PlayerPrefs::GetInt("Vbr"), c.shown);
    EXPECT_EQ(eng::AudioListener::pause, c.shown == 1) << "what is shown is what plays";
    // Flips 0 and 1. A stored 7 is shown as 0, so the player picks 1, "Vlm" becomes 1 and the
    // listener pauses.
    volume->value = 1 - c.shown;  // the player picks the other option
    EXPECT_EQ(PlayerPrefs::GetInt("Vlm"), 1 - c.shown);
    EXPECT_EQ(eng::AudioListener::pause, c.shown == 0);
    vibration->value = 1 - c.shown;
    EXPECT_EQ(PlayerPrefs::GetInt("Vbr"), 1 - c.shown);
    TearDown();
  }
}

TEST_F(OptionsTest, PanelClosedDuringTheWaitStillUnlocksWhenReopened) {
  panel->SetActive(true);
  // Closes the panel halfway through the 0.01 s wait. The time spent closed need not count: the
  // 0.05 s after reopening is enough for a whole new wait.
  eng::Engine::Get().Frame(0.005f);
  panel->SetActive(false);
  Run(0.1f);
  panel->SetActive(true);
  Run(0.05f);
  EXPECT_TRUE(quality->interactable);
  quality->value = 1;
  EXPECT_EQ(PlayerPrefs::GetInt("Qlty"), 1);
}

TEST_F(OptionsTest, SensitivityIsStoredAsFloat) {
  panel->SetActive(true);
  // No frame has run since the panel opened, so the slider is stored at once; the guard covers
  // only the drop-downs.
  slider->value = 0.8f;
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Sens"), 0.8f);
}

// The loudness beside the sound switch: shown from its own key, stored as a float and applied to
// the listener; absent or damaged it plays at full.
TEST_F(OptionsTest, SoundLevelIsStoredUnderItsOwnKeyAndSetsTheListenerVolume) {
  PlayerPrefs::SetFloat("SoundLevel", 0.4f);
  panel->SetActive(true);
  // Read without running a frame, so the stored level has to be loaded as part of activation.
  EXPECT_FLOAT_EQ(level->value, 0.4f);
  level->value = 0.7f;
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("SoundLevel"), 0.7f);
  EXPECT_FLOAT_EQ(eng::AudioListener::volume, 0.7f);
  EXPECT_EQ(PlayerPrefs::GetInt("Vlm", -1), -1) << "the switch's key is left alone";
  struct Case {
    bool stored;
    float value, read;
  } cases[] = {{false, 0, 1.f}, {true, 5.f, 1.f}, {true, -2.f, 0.f}, {true, NAN, 1.f}, {true, 0.25f, 0.25f}};
  for (const Case& c : cases) {
    // Clears the previous case's value, which the absent case would otherwise read.
    PlayerPrefs::DeleteKey("SoundLevel");
    if (c.stored) PlayerPrefs::SetFloat("SoundLevel", c.value);
    EXPECT_FLOAT_EQ(Options::StoredSoundLevel(), c.read) << c.value;
  }
}

TEST_F(OptionsTest, SteeringTogglesAreExclusiveAndSwitchingOffKeepsTheMethod) {
  panel->SetActive(true);  // "Steer" absent: method 0 switched on
  Run(0.05f);
  ASSERT_TRUE(toggles[0]->isOn);
  // Fires Methoder(2), which has to clear the other toggles and store 2.
  toggles[2]->isOn = true;
  EXPECT_FALSE(toggles[0]->isOn);
  EXPECT_FALSE(toggles[1]->isOn);
  EXPECT_TRUE(toggles[2]->isOn);
  EXPECT_EQ(PlayerPrefs::GetInt("Steer"), 2);
  // Fires Methoder(2) again, now with its toggle off. No toggle is left on, yet "Steer" keeps 2,
  // so the player still has a steering method.
  toggles[2]->isOn = false;
  for (auto* t : toggles) EXPECT_FALSE(t->isOn);
  EXPECT_EQ(PlayerPrefs::GetInt("Steer"), 2);
}

}  // namespace
}  // namespace flowtest
