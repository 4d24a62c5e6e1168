#pragma once
// Shared set-up for the ad component tests: the desktop services with settings of the right form,
// quick latencies, a remote config client with no server, and prefs in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/DesktopAds.h"
#include "engine/services/DesktopHeaderBidding.h"
#include "engine/services/DesktopRemoteConfig.h"
#include "engine/services/ServiceSettings.h"
#include "game/ads/MaxAdsInitializer.h"

namespace ads_test {

// Made-up values of the forms the initializer checks; no account has them.
inline const std::string kKey = std::string(40, 'K') + "-" + std::string(45, '7');
inline const std::string kBanner = "00000000000b4a11";
inline const std::string kInter = "0000000000001ae5";
inline const std::string kApp = "00000000-0000-4000-8000-00000000a99a";
inline const std::string kSlotB = "00000000-0000-4000-8000-0000000000bb";
inline const std::string kSlotI = "00000000-0000-4000-8000-0000000000ff";

class AdsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Engine::Reset();
    eng::SetLogEcho(false);
    eng::TakeLogLines();
    eng::PlayerPrefs::Open(":memory:");
    settings.ads.sdkKey = kKey;
    settings.ads.bannerId = kBanner;
    settings.ads.interstitialId = kInter;
    settings.ads.loadLatencySeconds = 0.f;
    settings.ads.initLatencySeconds = 0.f;
    settings.bidder.appId = kApp;
    settings.bidder.bannerSlot = kSlotB;
    settings.bidder.interstitialSlot = kSlotI;
    settings.bidder.latencySeconds = 0.f;
    Install();
  }
  void TearDown() override {
    eng::Engine::Reset();
    eng::Time::timeScale = 1.f;
  }
  // Applies `settings` to fresh services.
  void Install() {
    eng::services::ServiceSettings::Set(settings);
    eng::services::AdMediation::SetInstance(std::make_unique<eng::services::DesktopAds>(settings.ads));
    eng::services::HeaderBidding::SetInstance(
        std::make_unique<eng::services::DesktopHeaderBidding>(settings.bidder));
    eng::services::RemoteConfig::SetDefaultInstance(
        std::make_unique<eng::services::DesktopRemoteConfig>(eng::services::RemoteConfigSettings{}));
  }
  eng::services::DesktopAds& ads() { return static_cast<eng::services::DesktopAds&>(eng::services::AdMediation::Get()); }

  MaxAdsInitializer* MakeInitializer(const char* name = "Ads") {
    auto* go = eng::GameObject::Create(name);
    auto* m = go->AddComponent<MaxAdsInitializer>();
    return m;
  }
  void Step(float seconds, float dt = 0.05f) {
    const int n = int(seconds / dt + 0.5f);
    for (int i = 0; i < n; ++i) eng::Engine::Get().Frame(dt);
  }
  // Starts an initializer and waits (bounded) until it holds a ready interstitial.
  MaxAdsInitializer* StartWithReadyAd() {
    MaxAdsInitializer* m = MakeInitializer();
    for (int i = 0; i < 40 && !m->IsInterstitialReady(); ++i) eng::Engine::Get().Frame(0.05f);
    EXPECT_TRUE(m->IsInterstitialReady());
    return m;
  }

  eng::services::ServiceSettings settings;
};

}  // namespace ads_test
