#pragma once
// Shared set-up for the game-flow tests: the common game-test set-up (tests/support/GameTest.h), a
// small data folder with a build table (boot 0, menu 1, two levels at 2 and 3, "Loading"), and
// helpers to act inside a frame and press keys.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"
#include "tests/support/GameTest.h"
#include "tests/support/TempDir.h"

namespace flowtest {

// Runs a function from inside a frame's Update, as a tap or a key would (scene loads requested
// there complete at the end of the frame, not in the middle of the caller).
class InFrame : public eng::Component {
 public:
  std::function<void()> fn;
  void Update() override {
    if (auto f = std::exchange(fn, nullptr)) f();
  }
};

inline const char* kLoadingScene = R"({"name": "Loading", "objects": [
  {"name": "Canvas", "children": [
    {"name": "Bar", "components": [{"type": "Image"}]},
    {"name": "Loading", "components": [{"type": "Loading", "LoadBar": "Canvas/Bar"}]}]}]})";

// A level of two stages; its GameEngine shows the stored stage.
inline std::string LevelScene(const std::string& name) {
  return R"({"name": ")" + name + R"(", "objects": [
    {"name": "Canvas", "components": [{"type": "GameEngine", "MaxStage": 2,
       "Stages": ["Canvas/S0", "Canvas/S1"], "Menu": "Canvas/Menu"}],
     "children": [{"name": "S0"}, {"name": "S1"}, {"name": "Menu", "active": false}]},
    )" + std::string(R"({"name": "Filler1"}, {"name": "Filler2"}, {"name": "Filler3"},
    {"name": "Filler4"}, {"name": "Filler5"}, {"name": "Filler6"}, {"name": "Filler7"}]})");
}

// The test data folder, written once per process and removed at its end.
inline const testsupport::TempDir& TestData() {
  static const testsupport::TempDir d("flow_test_data");
  static const bool written = [] {
    d.Write("build.json", R"({"scenes": [
      {"index": 0, "name": "Boot", "file": "scenes/Boot.json"},
      {"index": 1, "name": "Menu", "file": "scenes/Menu.json"},
      {"index": 2, "name": "Level1", "file": "scenes/Level1.json"},
      {"index": 3, "name": "Level2", "file": "scenes/Level2.json"},
      {"index": 9, "name": "Loading", "file": "scenes/Loading.json"}]})");
    d.Write("scenes/Boot.json", R"({"name": "Boot", "objects": [{"name": "BootMarker"}]})");
    d.Write("scenes/Menu.json", R"({"name": "Menu", "objects": [{"name": "MenuMarker"}]})");
    d.Write("scenes/Level1.json", LevelScene("Level1"));
    d.Write("scenes/Level2.json", LevelScene("Level2"));
    d.Write("scenes/Loading.json", kLoadingScene);
    return true;
  }();
  (void)written;
  return d;
}
inline const std::string& TestDataDir() {
  static const std::string dir = TestData().str();
  return dir;
}

class FlowTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    eng::Resources::SetDataDir(TestDataDir());
    eng::res::ReloadBuildTable();
    eng::TakeLogLines();
  }
  // Runs f inside the next frame's Update.
  static void DuringFrame(std::function<void()> f) {
    auto* host = eng::GameObject::Create("InFrame");
    host->AddComponent<InFrame>()->fn = std::move(f);
    eng::Engine::Get().Frame(1.f / 60);
  }
  // One frame with the key going down in it, then the key released.
  static void PressKey(eng::KeyCode k) {
    eng::Input::InjectKey(k, true);
    eng::Engine::Get().Frame(1.f / 60);
    eng::Input::BeginFrame(0.f);  // the down edge belongs to that one frame
    eng::Input::InjectKey(k, false);
    eng::Input::BeginFrame(0.f);
  }

  // Every key with its int and float reading: a snapshot to compare.
  static std::map<std::string, std::pair<int, float>> Snapshot() {
    std::map<std::string, std::pair<int, float>> m;
    for (auto& k : eng::PlayerPrefs::Store().Keys())
      m[k] = {eng::PlayerPrefs::GetInt(k), eng::PlayerPrefs::GetFloat(k)};
    return m;
  }
  static int SceneIndex() { return eng::Engine::Get().activeScene().buildIndex(); }
  // Frames until the active scene has the build index (at most n frames).
  static bool RunUntilScene(int index, int n = 120) {
    for (int i = 0; i < n && SceneIndex() != index; ++i) eng::Engine::Get().Frame(1.f / 60);
    return SceneIndex() == index;
  }
};

}  // namespace flowtest
