#pragma once
// The one ad set-up object of the run. It lives on an object that survives scene loads (placed in
// the boot scene), sets the mediation and the header bidder up once, owns the banner and the
// interstitial and keeps an interstitial loaded: after every close, every failed display and,
// with growing delays, after failed loads.
//
// The SDK key and the ad unit / slot ids are build settings (data/services.json or the
// environment, see README); fields left empty in the scene take them from there. A value of the
// wrong form is logged by its name and ads stay off for the run: the banner never shows, no
// interstitial is ever ready, and scene changes go ahead without ads.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

class MaxAdsInitializer : public eng::Component {
 public:
  bool debugger = false;           // the engine's debug lines on/off for the whole run (warnings and errors always print)
  std::string sdkKey;              // mediation SDK key: 86 of [A-Za-z0-9-]
  std::string maxBannerId;         // banner ad unit: 16 lower-case hex digits
  std::string maxInterstitialId;   // interstitial ad unit: 16 lower-case hex digits

  // The live initializer; when none is stored yet, the first one among the loaded objects.
  // Null when there is none (tests without ads, a scene started directly in the editor).
  static MaxAdsInitializer* Instance();

  void Start() override;
  void OnDestroy() override;

  void ShowBanner();
  void HideBanner();
  void LoadInterstitial();
  bool IsInterstitialReady();
  void ShowInterstitial();
  void CreateMaxBannerAd();
  void LoadBidderBannerAd();
  void LoadBidderInterstitialAd();

  // Seconds to wait before retry number `attempt` (1, 2, ...) after failed loads: 2^min(6, n).
  static float RetryDelaySeconds(int attempt);

  // Working state, for tests and tools.
  bool isFirstLoad() const { return isFirstLoad_; }
  int maxInterstitialRetryAttempt() const { return maxInterstitialRetryAttempt_; }
  bool adsEnabled() const { return adsEnabled_; }

 private:
  bool CheckSettings();
  void Unsubscribe();

  std::string bidderAppId;
  std::string bidderBannerAdUnitId;
  std::string bidderInterstitialAdUnitId;
  bool isFirstLoad_ = true;
  int maxInterstitialRetryAttempt_ = 0;
  bool adsEnabled_ = false;
  std::vector<std::function<void()>> unsubscribe_;  // undoes each event subscription

  static inline eng::Ref<MaxAdsInitializer> instance;
};
