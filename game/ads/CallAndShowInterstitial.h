#pragma once
// The interstitial gate on "Canvas" of the menu and of every level: shows a ready interstitial,
// then carries out the scene change chosen by the dispatch code on the AdGateStage next to it:
//   0 Restart()   1 LoadNextLevel()   2 ReturnToMenu()   3 no scene change (the ad only)
// Nothing waits for the ad to close: the scene change starts under the covering ad.
#include "engine/core/GameObject.h"

// The scene changes the gate carries out, done by the stage controller beside it (GameEngine in
// game/flow). This is all the gate knows of it, so game/ads needs nothing from game/flow.
class AdGateStage {
 public:
  virtual void Restart() = 0;
  virtual void LoadNextLevel() = 0;
  virtual void ReturnToMenu() = 0;

 protected:
  ~AdGateStage() = default;
};

class CallAndShowInterstitial : public eng::Component {
 public:
  eng::Ref<eng::GameObject> AdsPanel;  // hidden when no ad is ready and after dispatches but 2

  void loadAds();
  void RequestReklam(int x);
  void RequestReklamNext(int x);
  void DoNext();

  int whatDo() const { return whatDo_; }  // the last requested code

 private:
  void ShowOrHidePanel();
  int whatDo_ = 0;
};
