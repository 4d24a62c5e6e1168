#include "game/ads/CallAndShowInterstitial.h"

#include "engine/core/Log.h"
#include "engine/services/RemoteConfig.h"
#include "game/ads/MaxAdsInitializer.h"

ENG_REGISTER(CallAndShowInterstitial) {
  r.field("AdsPanel", &CallAndShowInterstitial::AdsPanel)
      .op("loadAds", &CallAndShowInterstitial::loadAds)
      .op("RequestReklam", &CallAndShowInterstitial::RequestReklam)
      .op("RequestReklamNext", &CallAndShowInterstitial::RequestReklamNext)
      .op("DoNext", &CallAndShowInterstitial::DoNext);
}

void CallAndShowInterstitial::loadAds() {
  if (auto* ads = MaxAdsInitializer::Instance()) ads->LoadInterstitial();
}

// A ready interstitial is shown; with none, the ad panel goes away and the change goes ahead.
void CallAndShowInterstitial::ShowOrHidePanel() {
  auto* ads = MaxAdsInitializer::Instance();
  if (ads && ads->IsInterstitialReady()) ads->ShowInterstitial();
  else if (AdsPanel) AdsPanel->SetActive(false);
}

void CallAndShowInterstitial::RequestReklam(int x) {
  whatDo_ = x;
  ShowOrHidePanel();
  DoNext();
}

void CallAndShowInterstitial::RequestReklamNext(int x) {
  whatDo_ = x;
  // Read afresh: a flag activated during this level counts at once here.
  const bool insteadNext =
      eng::services::RemoteConfig::DefaultInstance().GetValue("ad_win_instead_next").BooleanValue();
  eng::Debug::Log("remoteconfig ad_win_instead_next ", insteadNext);
  if (!insteadNext) ShowOrHidePanel();
  DoNext();
}

void CallAndShowInterstitial::DoNext() {
  if (auto* ads = MaxAdsInitializer::Instance()) ads->HideBanner();
  auto* stage = GetComponent<AdGateStage>();
  // Outside a frame (the runner's `call`, tests) a scene change completes inside the call and
  // destroys this component with its scene: nothing of it may be read after that.
  const eng::Ref<CallAndShowInterstitial> self(this);
  switch (whatDo_) {
    case 0:
      if (stage) stage->Restart();
      break;
    case 1:
      if (stage) stage->LoadNextLevel();
      break;
    case 2:
      if (stage) stage->ReturnToMenu();
      return;  // the menu scene takes the panel with it
    default:
      break;  // 3: the ad only
  }
  if (self && AdsPanel) AdsPanel->SetActive(false);
}
