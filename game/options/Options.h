#pragma once
// The options panel, in the menu and in every level: steering sensitivity, quality, sound (on or
// off, and how loud), vibration and steering method. Each change is stored at once and applied where it has an
// immediate effect (engine quality, audio listener, the truck when one is in the scene).
//
// When the panel is first created its controls are loaded from the store with the drop-downs
// made non-interactive, and only 0.01 s of real time later made interactive again: the drop-down
// handlers ignore changes while non-interactive, so loading neither writes back nor re-applies.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Selectable.h"

class Options : public eng::Component {
 public:
  eng::Ref<eng::Slider> sens;         // stored as float "Sens"
  eng::Ref<eng::Dropdown> quality;    // option index = quality level 0..3, "Qlty"
  eng::Ref<eng::Dropdown> volume;     // 0 = sound on, 1 = off, "Vlm"
  eng::Ref<eng::Slider> soundLevel;   // loudness 0..1 beside the switch, float "SoundLevel"
  eng::Ref<eng::Dropdown> vibration;  // 1 = vibrate, 0 = not, "Vbr"
  std::vector<eng::Ref<eng::Toggle>> Methods;  // toggle i = steering method i, "Steer"
  // Added to the panel when it is first created, so every options panel (the menu's and each
  // level's copy) has them: the Controls and Erase buttons, the controls page, the erase question.
  std::string extrasPrefab = "prefabs/OptionsExtras";

  void Awake() override;
  void OnEnable() override;

  void ChangeSens();
  void ChangeQuality();
  void ChangeVolume();
  void ChangeSoundLevel();
  // The stored loudness, 1 when absent, clamped to 0..1 (a damaged value plays at full).
  static float StoredSoundLevel();
  void ChangeVibration();
  void Methoder(int y);
  // Erases the whole store (progress, settings, bindings), after the panel's question: the game
  // starts over at the menu as on its first run.
  void WipeStore();

 private:
  eng::Routine Unlock();
  void AddExtras();
  bool unlocked_ = false;
  bool loaded_ = false;
};
