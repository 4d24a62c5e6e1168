// The ad set-up, the interstitial gate, the cooling offer and the wait bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/CallAndShowInterstitial.h"
#include "game/ads/RewardedAds.h"
#include "game/ads/WaitBar.h"
#include "game/flow/GameEngine.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "tests/game/ads/AdsFixture.h"

using namespace ads_test;

namespace {

// The delay is two to the power of the attempt, counted from 1, until the cap: attempt 5 gives 32,
// attempt 6 gives 64, and attempts 7 to 9 stay there.
TEST(RetryDelay, DoublesFromTwoAndStaysAtSixtyFour) {
  const float expected[] = {2, 4, 8, 16, 32, 64, 64, 64, 64};
  for (int attempt = 1; attempt <= 9; ++attempt)
    EXPECT_EQ(MaxAdsInitializer::RetryDelaySeconds(attempt), expected[attempt - 1]) << attempt;
}

class AdsTest : public AdsFixture {};

// Eight loads fail, so there are seven gaps between failures and one more wait before the load
// that fills. The gaps add up to 190 s and the last wait brings that to 254 s; the one extra
// second leaves room for retries that land a frame late.
TEST_F(AdsTest, FailedLoadsAreRetriedAfterGrowingGameTimeDelaysAndASuccessResetsTheCount) {
  settings.ads.failFirstLoads = 8;
  Install();
  // The subscription is made before the initializer exists, so that the very first failure is
  // recorded too. Without it every gap below would be compared with the wrong expected value.
  std::vector<double> failedAt;
  ads().OnInterstitialLoadFailed.Subscribe(
      [&](const std::string&, const eng::services::ErrorInfo&) { failedAt.push_back(eng::Time::time); });
  MaxAdsInitializer* m = MakeInitializer();
  Step(2 + 4 + 8 + 16 + 32 + 64 + 64 + 64 + 1, 0.1f);
  ASSERT_EQ(failedAt.size(), 8u);
  const double gaps[] = {2, 4, 8, 16, 32, 64, 64};
  // Frames are 0.1 s long and a retry can only start on a frame, so a gap may run about one frame
  // over its nominal delay. The tolerance of 0.15 allows for that but not for two frames.
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(failedAt[i + 1] - failedAt[i], gaps[i], 0.15) << i;
  EXPECT_TRUE(eng::LogContains("retry 7 in 64 s"));
  // The ninth load (64 s after the eighth failure) fills.
  EXPECT_TRUE(m->IsInterstitialReady());
  // The count goes back to 0 on a fill, so a later failure would start again from the 2 s delay
  // and not from 64 s.
  EXPECT_EQ(m->maxInterstitialRetryAttempt(), 0);
}

// The first load fails within the first four frames, which leaves a 2 s retry pending. That wait
// is then tested first with the time scale at 0 and again with it back at 1.
TEST_F(AdsTest, RetriesWaitWhileTheGameIsPaused) {
  settings.ads.failFirstLoads = 1;
  Install();
  MaxAdsInitializer* m = MakeInitializer();
  Step(0.2f);
  ASSERT_EQ(m->maxInterstitialRetryAttempt(), 1);
  eng::Time::timeScale = 0.f;
  // These 5 s of frames are well over the 2 s delay, so a retry timed by real time would have
  // filled the ad by the check below.
  Step(5.f);
  EXPECT_FALSE(m->IsInterstitialReady());
  eng::Time::timeScale = 1.f;
  // The wait has to run its 2 s from here, as no game time passed during the pause; the extra 0.2
  // s covers the load itself.
  Step(2.2f);
  EXPECT_TRUE(m->IsInterstitialReady());
}

// Set-up steps as the SDKs see them: declarations after initialisation, the banner at the bottom
// centre, 320 wide, not adaptive, and the bid (or its error) handed over, sized for the device.
TEST_F(AdsTest, SetupDeclaresConsentAndHandsTheBidsOver) {
  struct Case {
    bool tablet, bidFails;
    const char* bannerKey;
    const char* size;
  };
  // The rows cover a phone with a bid, a tablet with a bid and a phone whose bid fails. The tablet
  // flag alone turns the expected banner size from 320x50 into 728x90, while the width set on the
  // banner stays 320 in all of them.
  const Case cases[] = {{false, false, eng::services::kHeaderBidResponseKey, "320x50"},
                        {true, false, eng::services::kHeaderBidResponseKey, "728x90"},
                        {false, true, eng::services::kHeaderBidErrorKey, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Each row needs a clean engine: an initializer left from the row before would make the new
    // one a duplicate, which is removed. Install then builds services from the changed settings.
    eng::Engine::Reset();
    settings.ads.tablet = c.tablet;
    settings.bidder.fail = c.bidFails;
    Install();
    MaxAdsInitializer* m = MakeInitializer();
    Step(0.2f);
    EXPECT_TRUE(ads().hasUserConsent());
    EXPECT_FALSE(ads().ageRestricted());
    EXPECT_FALSE(ads().doNotSell());
    const auto* banner = ads().banner(kBanner);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->position, eng::services::BannerPosition::BottomCenter);
    EXPECT_EQ(banner->width, 320.f);
    ASSERT_TRUE(banner->localExtras.count("adaptive_banner"));
    EXPECT_FALSE(banner->localExtras.at("adaptive_banner").AsBool());
    ASSERT_TRUE(banner->localExtras.count(c.bannerKey));
    EXPECT_NE(banner->localExtras.at(c.bannerKey).AsString().find(c.size), std::string::npos);
    const auto* inter = ads().interstitial(kInter);
    ASSERT_NE(inter, nullptr);
    // The interstitial gets its bid or its error under the same key as the banner, so one column
    // of the table serves both.
    EXPECT_TRUE(inter->localExtras.count(c.bannerKey));
    EXPECT_FALSE(m->isFirstLoad());
    EXPECT_FALSE(eng::LogContains(kKey));
  }
}

TEST_F(AdsTest, SettingsOfTheWrongFormKeepAdsOffAndAreLoggedByNameOnly) {
  // The first member of each row is the name the log has to use, which is not always the name of
  // the settings member: bannerId is reported as maxBannerId.
  const std::pair<const char*, std::function<void(eng::services::ServiceSettings&)>> cases[] = {
      {"sdkKey", [](auto& s) { s.ads.sdkKey = "short-KEY-value"; }},
      {"maxBannerId", [](auto& s) { s.ads.bannerId = "00000000000B4A11"; }},  // upper case
      {"maxInterstitialId", [](auto& s) { s.ads.interstitialId = ""; }},
      {"bidderAppId", [](auto& s) { s.bidder.appId = "00000000_0000_4000_8000_00000000a99a"; }},
      {"bidderInterstitialAdUnitId", [](auto& s) { s.bidder.interstitialSlot = "zz"; }},
  };
  for (const auto& [field, spoil] : cases) {
    SCOPED_TRACE(field);
    eng::Engine::Reset();
    eng::TakeLogLines();
    // The copy is put back at the end of the round, so each row has exactly one spoiled setting
    // and the logged name can only come from that one.
    auto good = settings;
    spoil(settings);
    // This has to come after the spoiling, because the services and the shared settings are filled
    // from `settings` at this moment.
    Install();
    MaxAdsInitializer* m = MakeInitializer();
    Step(0.3f);
    EXPECT_FALSE(m->adsEnabled());
    EXPECT_FALSE(ads().IsInitialized());
    // One bad setting, even one of the bidder's, stops the whole set-up: the ad service is neither
    // initialised nor asked for a load.
    EXPECT_EQ(ads().loadRequests(), 0);
    EXPECT_TRUE(eng::LogContains(std::string("setting ") + field + " ("));
    for (const std::string& v : {settings.ads.sdkKey, settings.ads.bannerId, settings.bidder.appId})
      if (!v.empty()) {
        // An empty string is found in any text, so the guard above keeps an empty value from
        // failing this check for no reason.
        EXPECT_FALSE(eng::LogContains(v)) << "a value reached the log";
      }
    // Game code may call this without knowing that ads are off, so the call has to be harmless and
    // show nothing.
    m->ShowBanner();
    EXPECT_FALSE(ads().bannerOnScreen());
    settings = good;
  }
}

TEST_F(AdsTest, OneInitializerSurvivesSceneLoadsAndADuplicateGoes) {
  MaxAdsInitializer* first = MakeInitializer("Ads");
  Step(0.1f);
  EXPECT_EQ(MaxAdsInitializer::Instance(), first);
  ASSERT_TRUE(eng::Engine::Get().LoadScene("Menu"));
  Step(0.1f);
  ASSERT_EQ(MaxAdsInitializer::Instance(), first) << "the initializer did not survive the load";
  MaxAdsInitializer* second = MakeInitializer("Ads again");
  // The reference is taken while the duplicate still exists. Once the frames have destroyed it the
  // raw pointer can't be examined, but the reference then tests false.
  eng::Ref<MaxAdsInitializer> secondRef(second);
  Step(0.1f);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(MaxAdsInitializer::Instance(), first);
}

TEST_F(AdsTest, BootSceneHandsOverToTheMenuKeepingTheAdObject) {
  ASSERT_TRUE(eng::Engine::Get().LoadScene(0));
  Step(0.2f);
  EXPECT_EQ(eng::Engine::Get().activeScene().buildIndex(), 1);
  MaxAdsInitializer* ads = MaxAdsInitializer::Instance();
  ASSERT_NE(ads, nullptr);
  // Being in the persistent scene is what carries the object through the change from scene 0 to
  // scene 1; an object of the boot scene would go with it.
  EXPECT_EQ(ads->gameObject()->scene(), &eng::Engine::Get().persistentScene());
  EXPECT_TRUE(ads->adsEnabled());
}

// A level's "Canvas" with its stage controller and gate, in scene `index`.
struct Level {
  CallAndShowInterstitial* gate;
  eng::GameObject* panel;
};
// NewScene makes the named scene the active one, which is where the later scene checks start from.
// Pass withStage as false for a scene without a stage controller; its banner is then not shown
// unless the test does so. The returned pointers belong to this scene, so don't use them after a
// request that leaves it.
Level MakeLevel(const char* scene, int index, bool withStage = true) {
  eng::Engine::Get().NewScene(scene, index);
  auto* canvas = eng::GameObject::Create("Canvas");
  if (withStage) canvas->AddComponent<GameEngine>();
  auto* gate = canvas->AddComponent<CallAndShowInterstitial>();
  auto* panel = eng::GameObject::Create("AdsPanel");
  panel->transform()->SetParent(canvas->transform(), false);
  gate->AdsPanel = panel;
  return {gate, panel};
}

TEST_F(AdsTest, WithNoAdReadyARequestHidesThePanelAndChangesSceneAtOnce) {
  // With a fill rate of 0 no load succeeds, so the gate finds no ad however long the test waits.
  settings.ads.fillRate = 0.f;
  Install();
  MakeInitializer();
  Step(0.2f);
  Level level = MakeLevel("Level1", 2);
  Step(0.1f);
  level.gate->RequestReklam(1);
  // No frame runs between the request and this check, so the scene has to change inside the call
  // itself.
  EXPECT_EQ(eng::Engine::Get().activeScene().name(), "Loading");
  EXPECT_FALSE(ads().interstitialOnScreen());
}

TEST_F(AdsTest, AReadyAdIsShownAndTheSceneChangesUnderItThenTheNextOneLoadsOnClose) {
  StartWithReadyAd();
  Level level = MakeLevel("Level1", 2);
  Step(0.1f);
  EXPECT_TRUE(ads().bannerOnScreen()) << "the stage controller shows the banner";
  level.gate->RequestReklam(0);
  EXPECT_TRUE(ads().interstitialOnScreen());
  EXPECT_FALSE(ads().bannerOnScreen()) << "every dispatch hides the banner";
  EXPECT_EQ(eng::Engine::Get().activeScene().name(), "Loading") << "nothing waits for the ad";
  const int before = ads().loadRequests();
  ads().CloseInterstitial();
  EXPECT_EQ(ads().loadRequests(), before + 1);
  // The load latency is 0, yet the phase is still Loading because no frame has run since the
  // close.
  EXPECT_EQ(ads().interstitial(kInter)->phase, eng::services::DesktopAds::InterstitialState::Loading);
}

TEST_F(AdsTest, NextLevelRequestFollowsTheInsteadFlagReadAfresh) {
  const std::pair<bool, const char*> cases[] = {{true, "remoteconfig ad_win_instead_next True"},
                                                {false, "remoteconfig ad_win_instead_next False"}};
  for (auto [flag, line] : cases) {
    SCOPED_TRACE(line);
    eng::Engine::Reset();
    Install();
    StartWithReadyAd();
    Level level = MakeLevel("Level1", 2);
    Step(0.1f);
    // The flag arrives during the level: this request must see it.
    const std::string store = testing::TempDir() + "/flags_instead.json";
    { std::ofstream(store) << R"({"values": {"ad_win_instead_next": ")" << (flag ? "true" : "false") << "\"}}"; }
    // The block above closes the file, so the whole JSON is on disk before a client is built from
    // it. Replacing the client after the level has started shows that the gate keeps no copy of
    // the flag from earlier.
    eng::services::RemoteConfigSettings rc;
    rc.storePath = store;
    eng::services::RemoteConfig::SetDefaultInstance(std::make_unique<eng::services::DesktopRemoteConfig>(rc));
    // Emptying the log here means the flag line found below was written by this request and not
    // during the level's start.
    eng::TakeLogLines();
    level.gate->RequestReklamNext(1);
    EXPECT_TRUE(eng::LogContains(line));
    // With the flag true the ad is held back, with it false the ready ad is shown; the scene
    // changes in both cases.
    EXPECT_EQ(ads().interstitialOnScreen(), !flag);
    EXPECT_EQ(eng::Engine::Get().activeScene().name(), "Loading") << "it advances either way";
    std::remove(store.c_str());
  }
}

TEST_F(AdsTest, CodeThreeShowsTheAdOnlyAndChangesNoScene) {
  StartWithReadyAd();
  Level menu = MakeLevel("Menu", 1, /*withStage=*/false);
  Step(0.1f);
  // The 7 is only a marker: a request that prepared a scene change could overwrite it, so finding
  // it intact shows that code 3 leaves the stored level alone.
  eng::PlayerPrefs::SetInt("LoadLevel", 7);
  // This scene has no stage controller to show the banner, so the test does it; otherwise the
  // check that the request hides it would prove nothing.
  MaxAdsInitializer::Instance()->ShowBanner();
  menu.gate->RequestReklam(3);
  Step(0.1f);
  EXPECT_TRUE(ads().interstitialOnScreen());
  EXPECT_FALSE(ads().bannerOnScreen());
  EXPECT_FALSE(menu.panel->activeSelf());
  EXPECT_EQ(eng::Engine::Get().activeScene().name(), "Menu");
  EXPECT_EQ(eng::PlayerPrefs::GetInt("LoadLevel"), 7);
  EXPECT_EQ(menu.gate->whatDo(), 3);
}

TEST_F(AdsTest, CoolingOfferCoolsTheEngineEvenWithNoAdReady) {
  settings.ads.fillRate = 0.f;
  Install();
  MakeInitializer();
  Step(0.2f);
  eng::Engine::Get().NewScene("Level1", 2);
  auto* truck = eng::GameObject::Create("Truck");
  // The offer is never handed the truck or its car, so it has to find the car by itself.
  truck->tag = "Player";
  auto* car = truck->AddComponent<TRK_CarControllerV3>();
  auto* canvas = eng::GameObject::Create("Canvas");
  auto* offer = canvas->AddComponent<RewardedAds>();
  auto* skip = eng::GameObject::Create("Skip");
  offer->SkipObj = skip;
  car->EngineHeat = 480.f;
  // IsReady stores its answer in Ready, which is why the field is read after the call.
  offer->IsReady();
  EXPECT_FALSE(offer->Ready);
  const int before = ads().loadRequests();
  offer->ShowInters();
  // The heat drops from 480 to 0 in the same call, although no ad was shown.
  EXPECT_EQ(car->EngineHeat, 0.f);
  EXPECT_FALSE(skip->activeSelf());
  EXPECT_EQ(ads().loadRequests(), before + 1) << "with none ready, a load is asked for";
}

TEST_F(AdsTest, WaitBarFillsInTenSecondsOfRealTimeWhilePausedThenDispatches) {
  Level menu = MakeLevel("Menu", 1, /*withStage=*/false);
  menu.gate->RequestReklam(3);  // the pending dispatch: ad only
  // The request above has already hidden the panel. Showing it again makes the later hiding the
  // work of the bar alone.
  menu.panel->SetActive(true);
  eng::Engine::Get().SuspendActivation();  // the rect transform goes in before anything is live
  auto* barObj = eng::GameObject::Create("Bar");
  // The bar hangs beside the panel and not inside it, so it runs whether or not the panel is
  // shown.
  barObj->transform()->SetParent(menu.panel->transform()->parent(), false);
  barObj->AddComponent<eng::RectTransform>();
  auto* image = barObj->AddComponent<eng::ui::Image>();
  auto* bar = barObj->AddComponent<WaitBar>();
  bar->Bar = image;
  eng::Engine::Get().ResumeActivation();
  eng::Engine::Get().ActivateHierarchy(barObj);
  // With the time scale at 0 scaled time stands still, so the bar can only fill if it counts
  // unscaled time.
  eng::Time::timeScale = 0.f;
  // 0.3125 s frames: 32 of them are exactly 10 s, and 1/32 sums without rounding.
  for (int i = 0; i < 31; ++i) eng::Engine::Get().Frame(0.3125f);
  // After 31 frames 9.6875 s have passed, which is 31/32 of ten seconds, and the dispatch must not
  // have happened yet.
  EXPECT_FLOAT_EQ(image->fillAmount.get(), 31.f / 32.f);
  EXPECT_TRUE(menu.panel->activeSelf()) << "dispatched before the bar was full";
  eng::Engine::Get().Frame(0.3125f);
  EXPECT_FLOAT_EQ(image->fillAmount.get(), 1.f);
  EXPECT_FALSE(menu.panel->activeSelf()) << "the full bar carries out the pending dispatch";
}

}  // namespace

namespace {

// A wait bar only runs while its hierarchy is active, and nothing in the game ever shows a hidden
// ad panel: every level's wait bars (if any) must sit in a hierarchy that is active from the start.
void CollectHiddenWaitBars(const eng::json& o, bool hiddenAbove, const std::string& path, std::vector<std::string>& out) {
  // Being hidden is passed down: a child with its own flag on is still hidden under an inactive
  // parent. An object without an "active" entry counts as active.
  const bool hidden = hiddenAbove || (o.contains("active") && o["active"] == false);
  const std::string here = path + "/" + o.value("name", std::string("?"));
  if (o.contains("components"))
    for (const auto& c : o["components"])
      if (c.value("type", std::string()) == "WaitBar" && hidden) out.push_back(here);
  if (o.contains("children"))
    for (const auto& ch : o["children"]) CollectHiddenWaitBars(ch, hidden, here, out);
}

TEST(AdsSceneData, NoLevelHoldsAWaitBarInAPanelNothingShows) {
  for (const char* file : {"data/scenes/Level1.json", "data/scenes/Level2.json", "data/scenes/Level3.json"}) {
    SCOPED_TRACE(file);
    std::ifstream in(file);
    // The paths are relative, so the test has to run from the directory that holds data/. A
    // missing file fails here and is not taken for a level without wait bars.
    ASSERT_TRUE(in.good());
    const eng::json scene = eng::json::parse(in);
    std::vector<std::string> hidden;
    for (const auto& o : scene["objects"]) CollectHiddenWaitBars(o, false, "", hidden);
    EXPECT_TRUE(hidden.empty()) << (hidden.empty() ? "" : hidden.front());
  }
}

}  // namespace
