#pragma once
// The tree search, on "Canvas" next to the winch. The search button (or "f") unhooks a holding
// cable, closes an open search, or opens one: the camera goes to its search view and every tree
// within 25 m and 75 degrees in front of the hook point gets a pulsing marker to press. One second
// of driving (gas above 0, speed above 2 km/h) closes the search by itself.
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"

class TRK_CarControllerV3;

class TreeHookFinder : public eng::Component {
 public:
  eng::Ref<eng::GameObject> TruckHook;           // "HookPoint"
  std::vector<eng::Ref<eng::GameObject>> Trees;  // trees seen by the last search
  eng::Ref<eng::GameObject> TargetterObj;        // marker template (kept inactive in the scene)
  eng::Ref<eng::Transform> TreePoints;           // UI container of the markers
  bool clean = false;                            // markers are being removed, one per frame
  std::shared_ptr<eng::AudioClip> OnOff;         // button click
  eng::Ref<eng::AudioSource> myAudio;
  bool Searching = false;
  float timer = 0.f;                             // seconds of driving while a search is open
  eng::Ref<TRK_CarControllerV3> car;

  void Start() override;
  void Update() override;
  // The WINCH button under this object is shown and unlocked (true when there is none).
  bool WinchButtonLive() const;

  void TreeSearchButton();
  void SearchForTrees();
};
