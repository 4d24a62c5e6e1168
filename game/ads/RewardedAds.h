#pragma once
// The cooling offer: an overheated engine is cooled at once in exchange for an interstitial. The
// engine is cooled even when no ad is ready (a load is asked for instead).
#include "engine/core/GameObject.h"

class RewardedAds : public eng::Component {
 public:
  bool Ready = false;                  // an interstitial was ready at the last IsReady()
  eng::Ref<eng::GameObject> SkipObj;   // the offer's control

  void IsReady();
  void ShowInters();
};
