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

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"

namespace eng {
class Texture;
}

class GameEngine : public eng::Component {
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
  bool ad_win_instead_next = false;  // remote flags, read once at start
  bool ad_win_and_next = false;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  void MenuToggle();
  void OptionsTogge();
  void Restart();
  void ReturnToMenu();
  void LoadNextLevel();

  void FinishStage();
  void LevelFailed();
  void ReloadCheckpoint();
  void MakeItDouble();
  eng::Routine finwaitersingle();
  eng::Routine finwaiter();
  eng::Routine failTimer();

 private:
  void MakeGearHint();
  // The reward of the current stage; false (with a log line) when `prices` has no entry for it.
  bool Reward(int& price, int& reward) const;
  int SceneIndex() const;

  bool collected_ = false;  // the reward tally has paid for this finish
};
