// The desktop ad mediation and header bidder stand-ins: the load pattern the settings describe,
// one ready interstitial per unit, the overlay objects, and answers on the main thread.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/services/DesktopAds.h"
#include "engine/services/DesktopHeaderBidding.h"
#include "engine/services/ServiceSettings.h"

using namespace eng::services;

namespace {

// Drives the simulated ad SDK and header bidder through engine frames and checks which events and
// overlay objects result. A test chooses latencies and failure settings, builds the service from
// them, subscribes to its events and then calls Step, since load results and bid answers are
// awaited over frames. Ready takes the ad service through key, initialisation and first frames.
// The engine and its log are shared by the whole process, so SetUp resets them first. The settings
// test needs no frames: it parses a text together with an environment function.
constexpr const char* kUnit = "0123456789abcdef";

class DesktopAdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Engine::Reset();
    eng::SetLogEcho(false);
    eng::TakeLogLines();
  }
  // Advances the engine in whole frames without sleeping, so the time run is rounded up to a
  // multiple of dt: Step(0.05f) is one frame, Step(0.1f) is two.
  void Step(float seconds, float dt = 0.05f) {
    for (float t = 0; t < seconds; t += dt) eng::Engine::Get().Frame(dt);
  }
  std::unique_ptr<DesktopAds> Ready(AdSettings s) {
    auto ads = std::make_unique<DesktopAds>(s);
    // The key goes in before initialisation, and the two frames afterwards let an SDK with zero
    // latency come up before the test makes its first call.
    ads->SetSdkKey("key");
    ads->InitializeSdk();
    Step(0.1f);
    return ads;
  }
};

TEST_F(DesktopAdsTest, LoadsFollowFailFirstThenTheFillRate) {
  AdSettings s;
  // Loads 1 and 2 fail by force; at a fill rate of one half, loads 3 to 6 then go F, L, F, L. The
  // string is compared exactly, so the fill has to follow a fixed pattern, not a random draw.
  s.failFirstLoads = 2;
  s.fillRate = 0.5f;
  s.loadLatencySeconds = 0.f;
  s.initLatencySeconds = 0.f;
  auto ads = Ready(s);
  std::string outcomes;
  ads->OnInterstitialLoaded.Subscribe([&](const std::string&, const AdInfo&) { outcomes += 'L'; });
  ads->OnInterstitialLoadFailed.Subscribe([&](const std::string&, const ErrorInfo&) { outcomes += 'F'; });
  for (int i = 0; i < 6; ++i) {
    ads->LoadInterstitial(kUnit);
    Step(0.05f);
    if (ads->IsInterstitialReady(kUnit)) {
      // A loaded ad is shown and closed at once, so the next pass starts with nothing ready.
      ads->ShowInterstitial(kUnit, "", "");
      ads->CloseInterstitial();
    }
  }
  EXPECT_EQ(outcomes, "FFFLFL");
}

TEST_F(DesktopAdsTest, InterstitialIsConsumedByShowingAndTheOverlayClosesWithTheHiddenEvent) {
  AdSettings s;
  s.loadLatencySeconds = 0.5f;
  s.initLatencySeconds = 0.f;
  auto ads = std::make_unique<DesktopAds>(s);
  ads->SetSdkKey("key");
  ads->LoadInterstitial(kUnit);  // before initialisation: kept until the SDK is up
  ads->InitializeSdk();
  Step(0.3f);
  EXPECT_FALSE(ads->IsInterstitialReady(kUnit)) << "the load takes its latency";
  // The first 0.3 s stays under the 0.5 s latency; another 0.4 s brings the total to about 0.7 s
  // and passes it.
  Step(0.4f);
  ASSERT_TRUE(ads->IsInterstitialReady(kUnit));

  int displayed = 0, hidden = 0, failed = 0;
  ads->OnInterstitialDisplayed.Subscribe([&](const std::string&, const AdInfo&) { ++displayed; });
  ads->OnInterstitialHidden.Subscribe([&](const std::string&, const AdInfo&) { ++hidden; });
  ads->OnInterstitialDisplayFailed.Subscribe([&](const std::string&, const ErrorInfo&, const AdInfo&) { ++failed; });
  ads->ShowInterstitial(kUnit, "", "");
  Step(0.05f);
  EXPECT_EQ(displayed, 1);
  EXPECT_FALSE(ads->IsInterstitialReady(kUnit));
  eng::GameObject* overlay = eng::GameObject::Find("AdsOverlay/Interstitial");
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->activeInHierarchy());
  EXPECT_EQ(overlay->scene(), &eng::Engine::Get().persistentScene());

  ads->ShowInterstitial(kUnit, "", "");  // nothing ready: a display failure, not a second overlay
  Step(0.05f);
  EXPECT_EQ(failed, 1);

  // No Step follows, so the hidden event must be raised inside the call. The overlay is switched
  // off but not destroyed, which keeps the pointer usable below.
  ads->CloseInterstitial();
  EXPECT_EQ(hidden, 1);
  EXPECT_FALSE(overlay->activeInHierarchy());
}

TEST_F(DesktopAdsTest, BannerStripShowsOnlyOnceCreatedLoadedAndShown) {
  AdSettings s;
  s.loadLatencySeconds = 0.2f;
  s.initLatencySeconds = 0.f;
  auto ads = Ready(s);
  ads->ShowBanner(kUnit);  // not created: nothing
  EXPECT_FALSE(ads->bannerOnScreen());
  ads->CreateBanner(kUnit, BannerPosition::BottomCenter);
  ads->SetBannerWidth(kUnit, 320.f);
  ads->ShowBanner(kUnit);
  EXPECT_FALSE(ads->bannerOnScreen()) << "still loading";
  // ShowBanner is not called again: the request made during loading is remembered and takes effect
  // once the 0.2 s load ends.
  Step(0.3f);
  EXPECT_TRUE(ads->bannerOnScreen());
  eng::GameObject* strip = eng::GameObject::Find("AdsOverlay/Banner");
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->activeInHierarchy());
  ads->HideBanner(kUnit);
  EXPECT_FALSE(strip->activeInHierarchy());
}

TEST_F(DesktopAdsTest, BidderAnswersOnlyWhenSetUp) {
  BidderSettings s;
  s.latencySeconds = 0.f;
  struct Case {
    bool init, network, fail;
    const char* expect;
  };
  // The first row meets both conditions without a forced failure; each other row breaks exactly
  // one of the three.
  const Case cases[] = {{true, true, false, "ok"}, {false, true, false, "err"},
                        {true, false, false, "err"}, {true, true, true, "err"}};
  for (const Case& c : cases) {
    s.fail = c.fail;
    DesktopHeaderBidding bidder(s);
    if (c.init) bidder.Initialize("app");
    if (c.network) bidder.SetMediationNetwork(kMediationNetworkName);
    std::string got;
    bidder.RequestInterstitialBid("slot", [&](const BidResponse& r) { got = r.slotId == "slot" ? "ok" : "bad"; },
                                  [&](const BidError&) { got = "err"; });
    EXPECT_EQ(got, "") << "answers come later, on the main thread";
    Step(0.05f);
    EXPECT_EQ(got, c.expect) << c.init << c.network << c.fail;
  }
}

TEST(ServiceSettingsTest, EnvironmentWinsAndTheKeyIsNeverTakenFromTheFile) {
  eng::SetLogEcho(false);
  const std::string file = R"({"ads": {"sdk_key": "FILEKEY", "banner_id": "file", "fill_rate": 7},
                               "remote_config": {"url": "http://127.0.0.1:1/x", "timeout_seconds": -3}})";
  auto env = [](const char* name) -> const char* {
    if (std::string(name) == "TRUCK_ADS_BANNER_ID") return "envbanner";
    if (std::string(name) == "TRUCK_ADS_SDK_KEY") return "envkey";
    return nullptr;
  };
  // The environment comes in as a function, so the process's own variables play no part. The
  // banner id is in both sources, which shows who wins.
  ServiceSettings s = ServiceSettings::Parse(file, env);
  EXPECT_EQ(s.ads.sdkKey, "envkey");
  EXPECT_EQ(s.ads.bannerId, "envbanner");
  EXPECT_EQ(s.ads.fillRate, 1.f) << "clamped";
  EXPECT_GT(s.remoteConfig.timeoutSeconds, 0.f);
  EXPECT_EQ(ServiceSettings::Parse(file, [](const char*) -> const char* { return nullptr; }).ads.sdkKey, "");
  EXPECT_FALSE(eng::LogContains("FILEKEY"));
}

}  // namespace
