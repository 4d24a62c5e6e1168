#pragma once
// Shared set-up for the menu-extras and sign tests: the common game-test set-up
// (tests/support/GameTest.h), a fixed random seed, and store links that record instead of opening
// anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/services/StoreLinks.h"
#include "tests/support/GameTest.h"

namespace extrastest {

inline constexpr const char* kGameId = "com.ridgeworks.mudtrucks";
inline constexpr const char* kSisterId = "com.ridgeworks.snowplough";

class ExtrasTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    eng::Random::InitState(7);
    eng::services::StoreSettings::Set({kGameId, kSisterId});
    opened_.clear();
    eng::services::StoreLinks::SetOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    GameTest::TearDown();
    // Whatever runs after us in this process must not reach the desktop's browser either.
    eng::services::StoreLinks::SetOpener([](const std::string& url) {
      ADD_FAILURE() << "store link opened outside a test: " << url;
      return false;
    });
    eng::services::StoreSettings::Reload();
  }

  static std::string PageOf(const char* id) { return eng::services::StoreLinks::PageUrl(id); }

  std::vector<std::string> opened_;  // store pages the code asked to open
};

}  // namespace extrastest
