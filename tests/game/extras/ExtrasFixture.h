#pragma once
// Shared set-up for the menu-extras and sign tests: a fresh engine and an in-memory store per
// test, store links that record instead of opening anything, and frame helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/StoreLinks.h"

namespace extrastest {

inline constexpr const char* kGameId = "com.ridgeworks.mudtrucks";
inline constexpr const char* kSisterId = "com.ridgeworks.snowplough";

class ExtrasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Engine::Reset();
    eng::Input::Reset();
    eng::SetLogEcho(false);
    eng::PlayerPrefs::Open(":memory:");
    eng::Random::InitState(7);
    eng::TakeLogLines();
    eng::services::StoreSettings::Set({kGameId, kSisterId});
    opened_.clear();
    eng::services::StoreLinks::SetOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    eng::Engine::Reset();
    // Whatever runs after us in this process must not reach the desktop's browser either.
    eng::services::StoreLinks::SetOpener([](const std::string& url) {
      ADD_FAILURE() << "store link opened outside a test: " << url;
      return false;
    });
    eng::services::StoreSettings::Reload();
  }

  static void Frames(int n, float dt = 1.f / 60) {
    for (int i = 0; i < n; ++i) eng::Engine::Get().Frame(dt);
  }
  static void Seconds(float s, float dt = 1.f / 60) { Frames(int(s / dt + 0.5f), dt); }
  static std::string PageOf(const char* id) { return eng::services::StoreLinks::PageUrl(id); }

  std::vector<std::string> opened_;  // store pages the code asked to open
};

}  // namespace extrastest
