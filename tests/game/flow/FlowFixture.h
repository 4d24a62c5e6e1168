#pragma once
// Shared set-up for the game-flow tests: a fresh engine and an in-memory store per test, a small
// data folder with a build table (boot 0, menu 1, two levels at 2 and 3, "Loading"), and helpers
// to build objects and step time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"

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

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// The test data folder, written once per process.
inline const std::string& TestDataDir() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("flow_test_data_" + std::to_string(::getpid()));
    WriteFile(d / "build.json", R"({"scenes": [
      {"index": 0, "name": "Boot", "file": "scenes/Boot.json"},
      {"index": 1, "name": "Menu", "file": "scenes/Menu.json"},
      {"index": 2, "name": "Level1", "file": "scenes/Level1.json"},
      {"index": 3, "name": "Level2", "file": "scenes/Level2.json"},
      {"index": 9, "name": "Loading", "file": "scenes/Loading.json"}]})");
    WriteFile(d / "scenes/Boot.json", R"({"name": "Boot", "objects": [{"name": "BootMarker"}]})");
    WriteFile(d / "scenes/Menu.json", R"({"name": "Menu", "objects": [{"name": "MenuMarker"}]})");
    WriteFile(d / "scenes/Level1.json", LevelScene("Level1"));
    WriteFile(d / "scenes/Level2.json", LevelScene("Level2"));
    WriteFile(d / "scenes/Loading.json", kLoadingScene);
    return d.string();
  }();
  return dir;
}

class FlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Engine::Reset();
    eng::Input::Reset();
    eng::SetLogEcho(false);
    eng::PlayerPrefs::Open(":memory:");
    eng::Resources::SetDataDir(TestDataDir());
    eng::res::ReloadBuildTable();
    eng::TakeLogLines();
  }
  void TearDown() override { eng::Engine::Reset(); }

  static eng::GameObject* Make(const std::string& name, eng::GameObject* parent = nullptr) {
    auto* go = eng::GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  // Frames of dt real seconds until `seconds` have passed.
  static void Run(float seconds, float dt = 1.f / 60) {
    for (float t = 0; t < seconds - 1e-6f; t += dt) eng::Engine::Get().Frame(dt);
  }
  static void Frames(int n, float dt = 1.f / 60) {
    for (int i = 0; i < n; ++i) eng::Engine::Get().Frame(dt);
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
