#include "game/ads/RewardedAds.h"

#include "game/ads/MaxAdsInitializer.h"
#include "game/vehicle/TRK_CarControllerV3.h"

ENG_REGISTER(RewardedAds) {
  r.field("Ready", &RewardedAds::Ready)
      .field("SkipObj", &RewardedAds::SkipObj)
      .op("IsReady", &RewardedAds::IsReady)
      .op("ShowInters", &RewardedAds::ShowInters);
}

void RewardedAds::IsReady() {
  auto* ads = MaxAdsInitializer::Instance();
  Ready = ads && ads->IsInterstitialReady();
}

void RewardedAds::ShowInters() {
  if (SkipObj) SkipObj->SetActive(false);
  if (auto* ads = MaxAdsInitializer::Instance()) ads->ShowInterstitial();
  // The engine cools whether or not an ad could be shown: the player asked and is not punished
  // for an empty ad network.
  if (auto* player = eng::GameObject::FindWithTag("Player"))
    if (auto* car = player->GetComponent<TRK_CarControllerV3>()) car->EngineHeat = 0.f;
}
