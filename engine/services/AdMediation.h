#pragma once
// Ad mediation: a banner and interstitials from one ad account, identified by an SDK key and ad
// unit ids. Calls and events are main-thread only. Until Initialize has ended (OnSdkInitialized)
// loads are queued, not refused.
//
// The desktop implementation (DesktopAds.h) draws the banner as a strip at the bottom centre and
// an interstitial as a full-screen overlay with a close control; its fill rate, load latency and
// failures come from the service settings.
#include <memory>
#include <string>

#include "engine/core/Value.h"
#include "engine/core/Signal.h"

namespace eng::services {

enum class BannerPosition { TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight,
                            BottomLeft, BottomCenter, BottomRight };

struct SdkConfiguration {
  bool isSuccessfullyInitialized = false;
  std::string countryCode;
};

struct AdInfo {
  std::string adUnitId;
  std::string networkName;
  std::string placement;
  double revenue = 0;  // in the account's currency, for revenue events
};

struct ErrorInfo {
  int code = 0;
  std::string message;
};

// The name a header bidder is given for the mediation network that receives its bids.
inline constexpr const char* kMediationNetworkName = "mediation";

// Keys of local extra parameters under which a header bidder's answer is handed to the mediation.
inline constexpr const char* kHeaderBidResponseKey = "header_bidding_response";
inline constexpr const char* kHeaderBidErrorKey = "header_bidding_error";

class AdMediation {
 public:
  virtual ~AdMediation() = default;
  // The service the game uses: the desktop implementation unless replaced (tests, tools).
  static AdMediation& Get();
  static void SetInstance(std::unique_ptr<AdMediation> ads);  // null: back to desktop
  // Changes whenever SetInstance replaces the service: a subscriber that kept ids from an older
  // instance must not unsubscribe them from the new one.
  static int Generation();

  // ---- set-up ----
  virtual void SetSdkKey(const std::string& key) = 0;
  // Starts initialisation; OnSdkInitialized fires when it ends (later, on the main thread).
  virtual void InitializeSdk() = 0;
  virtual bool IsInitialized() const = 0;
  Signal<const SdkConfiguration&> OnSdkInitialized;

  // ---- privacy declarations ----
  virtual void SetHasUserConsent(bool consent) = 0;
  virtual void SetIsAgeRestrictedUser(bool restricted) = 0;
  virtual void SetDoNotSell(bool doNotSell) = 0;

  // ---- banner ----
  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void SetBannerWidth(const std::string& adUnitId, float width) = 0;
  virtual void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                       const std::string& value) = 0;
  virtual void SetBannerLocalExtraParameter(const std::string& adUnitId, const std::string& key,
                                            const Value& value) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;
  Signal<const std::string&, const AdInfo&> OnBannerLoaded;
  Signal<const std::string&, const ErrorInfo&> OnBannerLoadFailed;
  Signal<const std::string&, const AdInfo&> OnBannerClicked;
  Signal<const std::string&, const AdInfo&> OnBannerRevenuePaid;
  Signal<const std::string&, const AdInfo&> OnBannerExpanded;
  Signal<const std::string&, const AdInfo&> OnBannerCollapsed;

  // ---- interstitial ----
  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void ShowInterstitial(const std::string& adUnitId, const std::string& placement = {},
                                const std::string& customData = {}) = 0;
  virtual void SetInterstitialLocalExtraParameter(const std::string& adUnitId,
                                                  const std::string& key, const Value& value) = 0;
  Signal<const std::string&, const AdInfo&> OnInterstitialLoaded;
  Signal<const std::string&, const ErrorInfo&> OnInterstitialLoadFailed;
  Signal<const std::string&, const AdInfo&> OnInterstitialDisplayed;
  Signal<const std::string&, const ErrorInfo&, const AdInfo&> OnInterstitialDisplayFailed;
  Signal<const std::string&, const AdInfo&> OnInterstitialClicked;
  Signal<const std::string&, const AdInfo&> OnInterstitialHidden;

  // ---- device ----
  virtual bool IsTablet() const = 0;
};

}  // namespace eng::services
