/*
 * Runs banner and interstitial ads through a mediation service, with a header bidder supplying
 * bids to it. Start checks the settings and, only when all of them pass, subscribes to the events,
 * starts both services and requests the first ads. The result stays in adsEnabled_, and the ad
 * methods do nothing while it is false. After that, interstitial events keep the cycle going: a
 * failed load is retried after a growing delay, and a closed ad or a failed display loads the next
 * one. Each subscription leaves an undo in unsubscribe_, which OnDestroy runs.
 */
#include "game/ads/MaxAdsInitializer.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/services/AdMediation.h"
#include "engine/services/HeaderBidding.h"
#include "engine/services/ServiceSettings.h"

using eng::services::AdMediation;
using eng::services::HeaderBidding;

namespace {

// Upper-case digits are refused, so an otherwise correct id written with A to F fails its form
// check.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// 86 characters of letters, digits and hyphens.
bool IsSdkKeyForm(const std::string& s) {
  // The parameter is unsigned char because std::isalnum is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  return s.size() == 86 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '-';
         });
}
// 16 lower-case hex digits.
bool IsAdUnitForm(const std::string& s) {
  return s.size() == 16 && std::all_of(s.begin(), s.end(), IsHex);
}
// 8-4-4-4-12 lower-case hex digits.
bool IsSlotForm(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    // The groups end at 8, 8+1+4 = 13, 18 and 23, which leaves positions 24 to 35 for the last
    // twelve digits.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !IsHex(s[i])) return false;
  }
  return true;
}

// Subscribes and returns the undo; the undo does nothing once the service was replaced.
template <class Sig, class F> std::function<void()> Hook(Sig& signal, F&& f) {
  const int id = signal.Subscribe(std::forward<F>(f));
  // The undo holds the signal by reference, and the signal belongs to the service. Comparing
  // generations first keeps it from touching a signal that went away with a replaced service.
  const int generation = AdMediation::Generation();
  return [&signal, id, generation] {
    if (AdMediation::Generation() == generation) signal.Unsubscribe(id);
  };
}

}  // namespace

ENG_REGISTER(MaxAdsInitializer) {
  // The key and ids are deliberately not fields: they come from the build settings only, so no
  // scene file holds them and no tool can print them.
  r.field("debugger", &MaxAdsInitializer::debugger)
      .op("ShowBanner", &MaxAdsInitializer::ShowBanner)
      .op("HideBanner", &MaxAdsInitializer::HideBanner)
      .op("LoadInterstitial", &MaxAdsInitializer::LoadInterstitial)
      .op("ShowInterstitial", &MaxAdsInitializer::ShowInterstitial)
      .op("CreateMaxBannerAd", &MaxAdsInitializer::CreateMaxBannerAd)
      .op("LoadBidderBannerAd", &MaxAdsInitializer::LoadBidderBannerAd)
      .op("LoadBidderInterstitialAd", &MaxAdsInitializer::LoadBidderInterstitialAd);
}

MaxAdsInitializer* MaxAdsInitializer::Instance() {
  // The search lets callers reach the component before its Start has run, and the result is kept
  // for later calls. It can still be null when no such object exists, so callers must test it.
  if (!instance) instance = eng::FindObjectOfType<MaxAdsInitializer>();
  return instance.get();
}

float MaxAdsInitializer::RetryDelaySeconds(int attempt) {
  // The clamp caps the delay and keeps the shift in range: attempt 1 gives 2 s, attempt 6 gives 64
  // s, and attempt 40 also gives 64 s instead of an undefined shift.
  return float(1 << std::clamp(attempt, 0, 6));
}

bool MaxAdsInitializer::CheckSettings() {
  const auto& cfg = eng::services::ServiceSettings::Get();
  // The key and the two mediation ids are taken from the settings only while empty, so a value
  // already present is kept. The three bidder ids below are overwritten on each call.
  if (sdkKey.empty()) sdkKey = cfg.ads.sdkKey;
  if (maxBannerId.empty()) maxBannerId = cfg.ads.bannerId;
  if (maxInterstitialId.empty()) maxInterstitialId = cfg.ads.interstitialId;
  bidderAppId = cfg.bidder.appId;
  bidderBannerAdUnitId = cfg.bidder.bannerSlot;
  bidderInterstitialAdUnitId = cfg.bidder.interstitialSlot;

  // Values are account data: a bad one is reported by its name only.
  struct Check {
    const char* field;
    const char* env;
    bool ok;
  };
  const Check checks[] = {
      {"sdkKey", "TRUCK_ADS_SDK_KEY", IsSdkKeyForm(sdkKey)},
      {"maxBannerId", "TRUCK_ADS_BANNER_ID", IsAdUnitForm(maxBannerId)},
      {"maxInterstitialId", "TRUCK_ADS_INTERSTITIAL_ID", IsAdUnitForm(maxInterstitialId)},
      {"bidderAppId", "TRUCK_BIDDER_APP_ID", IsSlotForm(bidderAppId)},
      {"bidderBannerAdUnitId", "TRUCK_BIDDER_BANNER_SLOT", IsSlotForm(bidderBannerAdUnitId)},
      {"bidderInterstitialAdUnitId", "TRUCK_BIDDER_INTERSTITIAL_SLOT", IsSlotForm(bidderInterstitialAdUnitId)},
  };
  bool ok = true;
  // The loop does not stop at the first bad setting, so one run names all that need correcting. A
  // single failure turns off both services.
  for (const Check& c : checks)
    if (!c.ok) {
      eng::Debug::LogWarning("ads: setting ", c.field, " (", c.env, ") is missing or not of its form");
      ok = false;
    }
  if (!ok) eng::Debug::LogWarning("ads: ads stay off for this run");
  return ok;
}

void MaxAdsInitializer::Start() {
  // One initializer per run; it survives scene loads.
  if (!instance) instance = this;
  else if (instance.get() != this) eng::Destroy(gameObject());
  eng::DontDestroyOnLoad(instance->gameObject());

  // The log switch for the whole application: debug lines only; warnings and errors are
  // always printed.
  eng::SetDebugEcho(debugger);

  adsEnabled_ = CheckSettings();
  // Leaving here means neither service is initialized and no handler is subscribed.
  if (!adsEnabled_) return;

  AdMediation& ads = AdMediation::Get();
  HeaderBidding& bidder = HeaderBidding::Get();
  eng::Ref<MaxAdsInitializer> self(this);

  // Header bidding, feeding the mediation.
  bidder.Initialize(bidderAppId);
  bidder.SetMediationNetwork(eng::services::kMediationNetworkName);

  // Privacy declarations once the mediation is up.
  unsubscribe_.push_back(Hook(ads.OnSdkInitialized, [](const eng::services::SdkConfiguration&) {
    AdMediation& a = AdMediation::Get();
    a.SetHasUserConsent(true);
    a.SetIsAgeRestrictedUser(false);
    a.SetDoNotSell(false);
  }));

  // The mediation itself, without a list of ad units.
  ads.SetSdkKey(sdkKey);
  ads.InitializeSdk();

  // Banner at the bottom centre, 320 wide, not adaptive. Its events need no handling.
  ads.CreateBanner(maxBannerId, eng::services::BannerPosition::BottomCenter);
  ads.SetBannerWidth(maxBannerId, 320.f);
  ads.SetBannerLocalExtraParameter(maxBannerId, "adaptive_banner", eng::Value(false));
  auto nothing = [](const std::string&, const eng::services::AdInfo&) {};
  unsubscribe_.push_back(Hook(ads.OnBannerLoaded, nothing));
  unsubscribe_.push_back(Hook(ads.OnBannerLoadFailed, [](const std::string&, const eng::services::ErrorInfo&) {}));
  unsubscribe_.push_back(Hook(ads.OnBannerClicked, nothing));
  unsubscribe_.push_back(Hook(ads.OnBannerRevenuePaid, nothing));
  unsubscribe_.push_back(Hook(ads.OnBannerExpanded, nothing));
  unsubscribe_.push_back(Hook(ads.OnBannerCollapsed, nothing));

  // Interstitial: keep one loaded.
  const std::string unit = maxInterstitialId;
  unsubscribe_.push_back(Hook(ads.OnInterstitialLoaded, [self, unit](const std::string& id, const eng::services::AdInfo&) {
    // A success ends the back-off: after three failures in a row the count is 3, and with this
    // reset the next failure waits 2 s again, not 16 s.
    if (self && id == unit) self->maxInterstitialRetryAttempt_ = 0;
  }));
  unsubscribe_.push_back(Hook(ads.OnInterstitialLoadFailed, [self, unit](const std::string& id, const eng::services::ErrorInfo&) {
    if (!self || id != unit) return;
    // Back off: 2, 4, 8, 16, 32, then 64 s of game time for every further failure.
    self->maxInterstitialRetryAttempt_ += 1;
    const float delay = RetryDelaySeconds(self->maxInterstitialRetryAttempt_);
    eng::Debug::Log("Interstitial load failed; retry ", self->maxInterstitialRetryAttempt_, " in ", delay, " s");
    self->Invoke("LoadInterstitial", delay);
  }));
  unsubscribe_.push_back(Hook(ads.OnInterstitialDisplayFailed,
      [self, unit](const std::string& id, const eng::services::ErrorInfo&, const eng::services::AdInfo&) {
        // Loads again at once, without a delay. Should that load fail as well, the handler above
        // takes over with its back-off.
        if (self && id == unit) self->LoadInterstitial();
      }));
  unsubscribe_.push_back(Hook(ads.OnInterstitialHidden, [self, unit](const std::string& id, const eng::services::AdInfo&) {
    if (self && id == unit) self->LoadInterstitial();  // the player closed it: have the next one ready
  }));
  unsubscribe_.push_back(Hook(ads.OnInterstitialDisplayed, nothing));
  unsubscribe_.push_back(Hook(ads.OnInterstitialClicked, nothing));
  // Requested only after the handlers are in place, so the outcome of this first load reaches
  // them.
  LoadInterstitial();

  // Bids for the banner and the first interstitial.
  LoadBidderBannerAd();
  LoadBidderInterstitialAd();
}

void MaxAdsInitializer::Unsubscribe() {
  for (auto& f : unsubscribe_) f();
  // Clearing the list makes a second call harmless, as no undo can run twice.
  unsubscribe_.clear();
}

void MaxAdsInitializer::OnDestroy() {
  Unsubscribe();
  // Only the component that holds the shared reference clears it. Destroying a duplicate leaves
  // the real one reachable.
  if (instance.get() == this) instance.reset();
}

void MaxAdsInitializer::ShowBanner() {
  if (adsEnabled_) AdMediation::Get().ShowBanner(maxBannerId);
}

void MaxAdsInitializer::HideBanner() {
  if (adsEnabled_) AdMediation::Get().HideBanner(maxBannerId);
}

void MaxAdsInitializer::LoadInterstitial() {
  if (adsEnabled_) AdMediation::Get().LoadInterstitial(maxInterstitialId);
}

bool MaxAdsInitializer::IsInterstitialReady() {
  return adsEnabled_ && AdMediation::Get().IsInterstitialReady(maxInterstitialId);
}

void MaxAdsInitializer::ShowInterstitial() {
  // With none ready, this call shows nothing and only asks for a load; the ad is not shown by
  // itself when it arrives, so the caller has to ask again.
  if (IsInterstitialReady()) AdMediation::Get().ShowInterstitial(maxInterstitialId);
  else LoadInterstitial();
}

void MaxAdsInitializer::CreateMaxBannerAd() {
  if (adsEnabled_) AdMediation::Get().CreateBanner(maxBannerId, eng::services::BannerPosition::BottomCenter);
}

void MaxAdsInitializer::LoadBidderBannerAd() {
  if (!adsEnabled_) return;
  const bool tablet = AdMediation::Get().IsTablet();
  // Tablets ask for a 728 by 90 banner, other devices for 320 by 50.
  const int w = tablet ? 728 : 320, h = tablet ? 90 : 50;
  eng::Ref<MaxAdsInitializer> self(this);
  HeaderBidding::Get().RequestBannerBid(
      w, h, bidderBannerAdUnitId,
      [self](const eng::services::BidResponse& bid) {
        // The bid is answered through a callback, and the component may be gone by then.
        if (!self) return;
        // The bid is attached to the ad unit before CreateMaxBannerAd, so that it is in place when
        // the banner is created.
        AdMediation::Get().SetBannerLocalExtraParameter(self->maxBannerId, eng::services::kHeaderBidResponseKey,
                                                        eng::Value(bid.ToString()));
        self->CreateMaxBannerAd();
      },
      [self](const eng::services::BidError& err) {
        if (!self) return;
        AdMediation::Get().SetBannerLocalExtraParameter(self->maxBannerId, eng::services::kHeaderBidErrorKey,
                                                        eng::Value(err.ToString()));
        // A failed bid still creates the banner, with the error passed along in place of a
        // response.
        self->CreateMaxBannerAd();
      });
}

void MaxAdsInitializer::LoadBidderInterstitialAd() {
  // Only the first interstitial is put out to bid. Later calls are plain loads.
  if (!isFirstLoad_) {
    LoadInterstitial();
    return;
  }
  if (!adsEnabled_) return;
  // Cleared after the enabled check, so a call made while ads are off does not use up the one bid,
  // and before the request, so a second call during a pending bid does not start another.
  isFirstLoad_ = false;
  eng::Ref<MaxAdsInitializer> self(this);
  HeaderBidding::Get().RequestInterstitialBid(
      bidderInterstitialAdUnitId,
      [self](const eng::services::BidResponse& bid) {
        if (!self) return;
        AdMediation::Get().SetInterstitialLocalExtraParameter(
            self->maxInterstitialId, eng::services::kHeaderBidResponseKey, eng::Value(bid.ToString()));
        self->LoadInterstitial();
      },
      [self](const eng::services::BidError& err) {
        if (!self) return;
        AdMediation::Get().SetInterstitialLocalExtraParameter(
            self->maxInterstitialId, eng::services::kHeaderBidErrorKey, eng::Value(err.ToString()));
        // Both outcomes end in a load, so a lost bid does not leave the game without an
        // interstitial request.
        self->LoadInterstitial();
      });
}
