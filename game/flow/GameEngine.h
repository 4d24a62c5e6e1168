#pragma once
// The stage controller of a level scene, on the level's root UI object "Canvas". Shows the stage
// chosen in "Stage", records the level as last played, makes the gear-lever hint for the truck,
// owns the pause menu (which is also the end-of-stage menu) and carries out restart, return to
// menu and advance. Finish, failure and the reward tally live here too.
//
// Play states: playing (menu hidden, time scale 1), paused (menu shown, closable, time scale 0),
// ended after a finish or failure (menu shown, `cantclose`, time scale 0). Every way out of
// paused or ended is a scene change through "Loading".
#include <memory>
#include <vector>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"
#include "game/ads/CallAndShowInterstitial.h"
#include "game/vehicle/RPMCanvas.h"

namespace eng {
class Texture;
}
class ConfirmPanel;

class GameEngine : public eng::Component, public AdGateStage, public DashboardIcons {
 public:
  eng::Ref<eng::GameObject> Handlegear;  // template of the gear-lever hint (slides start -> end)
  eng::Ref<eng::Transform> GearStartPos;
  eng::Ref<eng::Transform> GearEndPos;   // the hint is placed under this transform's parent
  bool ManuelStage = false;              // the scene arranges its stages itself
  std::vector<eng::Ref<eng::GameObject>> Stages;  // one root per stage, by stage index
  eng::Ref<eng::GameObject> Menu;        // pause menu and end-of-stage menu
  eng::Ref<eng::GameObject> NextLevel;
  eng::Ref<eng::GameObject> ResumeLevel;
  eng::Ref<eng::GameObject> Options;
  eng::Ref<eng::GameObject> FailedObj;
  eng::Ref<eng::GameObject> PassedObj;
  eng::Ref<eng::GameObject> Nativepanel;  // kept hidden
  int MaxStage = 0;
  int Stage = 0;    // read from "Stage" at start
  int LevelNo = 0;  // set at the finish: build index - 1
  bool cantclose = false;
  // Reward of a stage: prices[Stage] - dmgpen - timepen, not clamped (may be negative).
  std::vector<int> prices;
  int dmgpen = 0;
  int timepen = 0;
  eng::Ref<eng::Text> pricet, dmgt, timet, totalt;  // tally lines; each keeps its scene label
  std::shared_ptr<eng::Texture> FanTexture;   // read by the dashboard
  eng::Ref<eng::GameObject> reloadObj;        // reload-checkpoint control of the menu
  std::shared_ptr<eng::Texture> TempTexture;  // read by the dashboard
  // "Quit the game?": closing the window during a stage asks it (over the pause menu); a second
  // close while it is open, or Yes, quits.
  eng::Ref<ConfirmPanel> QuitAsk;
  bool ad_win_instead_next = false;  // remote flags, read once at start
  bool ad_win_and_next = false;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  std::shared_ptr<eng::Texture> FanIcon() const override { return FanTexture; }
  std::shared_ptr<eng::Texture> TempIcon() const override { return TempTexture; }

  void MenuToggle();
  void OptionsTogge();
  // The scene changes (the interstitial gate beside this calls them after its ad).
  void Restart() override;
  void ReturnToMenu() override;
  void LoadNextLevel() override;
  void QuitGame();
  // The window's close: true when it opened the question (the game goes on), false to quit.
  bool AskQuit();

  void FinishStage();
  void LevelFailed();
  void ReloadCheckpoint();
  void MakeItDouble();
  eng::Routine finwaitersingle();
  eng::Routine finwaiter();
  eng::Routine failTimer();
  // The recover key: the truck upright on the ground where it stands, along the course, behind
  // a short fade (game/flow/StageRecover.cpp).
  eng::Routine RecoverTruck();
  void PlaceTruckUpright();

 private:
  void MakeGearHint();
  // The reward of the current stage; false (with a log line) when `prices` has no entry for it.
  bool Reward(int& price, int& reward) const;
  int SceneIndex() const;
  // The tally's lines in their finished form, shown as soon as the finish panel opens.
  void ShowRewardFigures();
  // The menu's title takes the title of the panel beside it ("Stage Complete", "Stage Failed").
  void TitleMenuAfter(eng::GameObject* panel);
  // The lever (and its hint) hide while the menu is open, so they never draw over a panel.
  void ShowDrivingControls(bool shown);
  // The four tally lines' scene labels, kept when the figures first show.
  std::string labels_[4];
  bool labelsKept_ = false;
  eng::GameObject* RecoverFade();
  void MeasureRecoverHeight();
  eng::Ref<eng::GameObject> recoverFade_;
  bool recovering_ = false;
  float recoverHeight_ = 1.f;  // m, the truck's origin above the ground at the stage start

  int closeHandler_ = 0;
  bool collected_ = false;  // the reward tally has paid for this finish
};
