#pragma once
// The set-up every game-side suite shares: a fresh engine and input, a quiet log emptied of what
// the set-up said, an in-memory store, and helpers to make objects and step time. A suite's own
// fixture derives from it and adds its data folder or services (FlowFixture.h, StoryFixture.h,
// ExtrasFixture.h).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"

namespace testsupport {

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Engine::Reset();
    eng::Input::Reset();
    eng::SetLogEcho(false);
    eng::PlayerPrefs::Open(":memory:");
    eng::TakeLogLines();
  }
  void TearDown() override { eng::Engine::Reset(); }

  // An object in the active scene, under `parent` when given (Awake and OnEnable run at once).
  static eng::GameObject* Make(const std::string& name, eng::GameObject* parent = nullptr) {
    auto* go = eng::GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  // n frames of dt real seconds each.
  static void Frames(int n, float dt = 1.f / 60) {
    for (int i = 0; i < n; ++i) eng::Engine::Get().Frame(dt);
  }
  // Frames of dt until `seconds` have passed (rounded to whole frames).
  static void Run(float seconds, float dt = 1.f / 60) { Frames(static_cast<int>(seconds / dt + 0.5f), dt); }
};

}  // namespace testsupport
