#pragma once
// The desktop ad mediation stand-in. It behaves like a mediation SDK seen from the game: loads
// take time, some fail, one interstitial per ad unit is held ready, showing one consumes it, and
// events arrive on the main thread. Loads fill per the settings' fill rate (spread evenly: 0.5
// fills every second load), after `failFirstLoads` failures, so retry paths are reproducible.
//
// Drawing: a screen-space canvas "AdsOverlay" in the persistent scene, on top of everything. The
// banner is a 320 x 50 strip at the bottom centre ("AdsOverlay/Banner"); an interstitial is a
// full-screen panel ("AdsOverlay/Interstitial") with a close control ("AdsOverlay/Interstitial/
// Close") that fires the hidden event. Tapping the banner fires its click event.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Handle.h"
#include "engine/services/AdMediation.h"
#include "engine/services/ServiceSettings.h"

namespace eng {
class GameObject;
}

namespace eng::services {

class DesktopAds : public AdMediation {
 public:
  explicit DesktopAds(AdSettings settings);
  ~DesktopAds() override;

  void SetSdkKey(const std::string& key) override;
  void InitializeSdk() override;
  bool IsInitialized() const override;
  void SetHasUserConsent(bool consent) override;
  void SetIsAgeRestrictedUser(bool restricted) override;
  void SetDoNotSell(bool doNotSell) override;

  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void SetBannerWidth(const std::string& adUnitId, float width) override;
  void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                               const std::string& value) override;
  void SetBannerLocalExtraParameter(const std::string& adUnitId, const std::string& key,
                                    const Value& value) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;

  void LoadInterstitial(const std::string& adUnitId) override;
  bool IsInterstitialReady(const std::string& adUnitId) const override;
  void ShowInterstitial(const std::string& adUnitId, const std::string& placement,
                        const std::string& customData) override;
  void SetInterstitialLocalExtraParameter(const std::string& adUnitId, const std::string& key,
                                          const Value& value) override;

  bool IsTablet() const override;

  // Closes the interstitial on screen as the close control does (tools, tests).
  void CloseInterstitial();

  // What the stand-in holds, for tests and tools.
  struct BannerState {
    bool created = false;
    BannerPosition position = BannerPosition::BottomCenter;
    float width = 320.f;
    bool visible = false;
    bool loaded = false;
    std::map<std::string, std::string> extras;       // extra parameters
    std::map<std::string, Value> localExtras;         // local extra parameters
  };
  struct InterstitialState {
    enum Phase { Idle, Loading, Ready, Showing } phase = Idle;
    std::map<std::string, Value> localExtras;
  };
  const BannerState* banner(const std::string& adUnitId) const;
  const InterstitialState* interstitial(const std::string& adUnitId) const;
  int loadRequests() const;        // interstitial loads asked for
  bool hasUserConsent() const;
  bool ageRestricted() const;
  bool doNotSell() const;
  bool interstitialOnScreen() const;
  bool bannerOnScreen() const;     // the strip is drawn (created, loaded and shown)

 private:
  struct State;
  std::shared_ptr<State> s_;  // timers hold a weak_ptr: a replaced stand-in ignores late timers
};

}  // namespace eng::services
