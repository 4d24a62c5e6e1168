#pragma once
// The main menu (build index 1), on the menu's root UI object "Canvas". First run writes the
// default settings and picks a quality level from the device; later runs apply the stored quality
// and sound. Stage pages, new game / resume, the two sub-panels of the stage root, options, quit.
#include <vector>

#include "engine/core/GameObject.h"

class ConfirmPanel;

class MainMenu : public eng::Component {
 public:
  std::vector<eng::Ref<eng::GameObject>> Stages;  // pages of stage buttons, one shown at a time
  eng::Ref<eng::GameObject> Options;
  eng::Ref<eng::GameObject> StageMain;  // first two children: the two alternative sub-panels
  eng::Ref<eng::GameObject> devamBut;   // resume
  eng::Ref<ConfirmPanel> QuitAsk;       // "Quit the game?", from the Quit button and Escape
  // Working state (registered so scenes and the runner can see them).
  int currentStage = 0;                     // index into Stages of the page shown
  eng::Ref<eng::GameObject> adNativePanel;  // kept hidden

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  void NewGame();
  void ResumeGame();
  // Called by the stage buttons (two arguments, so not a scene-bindable operation).
  void OpenStage(int stage, int level);
  void NexStage(int i);
  void CloseStages();
  void ChangeStage();
  void OptionsToggle();
  void QuitGame();
  void AskQuit();  // the Quit button and Escape: "Quit the game?" first

  // Quality level for a device with `memoryMB` (system + graphics memory) and `processors`.
  static int QualityForDevice(int memoryMB, int processors);

 private:
  // Steps 1 to 3 shared by new game and resume: hide the native panel, read the flag, maybe an ad.
  void NewOrResumeAd();
  void ShowPage(int index);
};
