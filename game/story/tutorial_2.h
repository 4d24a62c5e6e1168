#pragma once
// The winch tutorial. The winch button and power slider stay locked until the truck reaches the
// tutorial's volume; from then on the button pulses whenever the truck is neither searching for a
// tree nor hooked (the explanation is hidden for good once a search starts or a hook connects).
// With a hook connected a pointer slides along the power slider. Power at exactly 1 (read from the
// slider, or seen in its change event this frame) while searching or connected ends the
// tutorial: the gas button pulses, level 2 opens ("Level2" = 0 unless more of it is open already)
// and the tutorial removes itself.
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"

class Hooker;
class TreeHookFinder;

class tutorial_2 : public eng::Component {
 public:
  eng::Ref<eng::Button> wrenchb;     // winch button
  eng::Ref<eng::Slider> wrenchs;     // winch power
  bool once = false;
  eng::Ref<Hooker> hook;             // the winch: is a cable holding?
  eng::Ref<TreeHookFinder> searcher; // the tree search: is one open?
  eng::Ref<eng::GameObject> HookObj; // winch pointer template
  eng::Ref<eng::GameObject> hooker;  // the live winch pointer
  eng::Ref<eng::Transform> objStart, objTarget;
  eng::Ref<eng::GameObject> hookShow;  // explanation of the winch

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(eng::Collider* other) override;
  eng::GameObject* kaydirmaCagir();

 private:
  // The winch sets its slider back to 0 every frame while no cable holds, and it may run before
  // this tutorial in the frame: a pull to full power during a search is seen through the
  // slider's event, which comes with the pointer input at the start of the frame.
  bool pulledToFull_ = false;
  int listener_ = 0;
};
