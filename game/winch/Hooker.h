#pragma once
// The winch, on "Canvas". A marker press hooks a tree: the tree is swapped for its physical copy,
// and 0.3 s later the cable holds. While it holds, every frame the truck body is pulled toward
// the tree and the trunk toward the truck, both with dt x Multipler x Force x D (D = tree - hook,
// so the pull grows with the cable length; applied as a continuous force, so what the truck
// feels per second depends on the frame rate). The cable lets go under 3 m, over 25 m, or when
// the tree leaves the 75 degree cone in front of the hook point; the crossing frame still pulls.
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Selectable.h"
#include "game/camera/IKControl.h"

class Hooker : public eng::Component, public CrankPull {
 public:
  eng::Ref<eng::Transform> Hook;         // the truck's "HookPoint"
  eng::Ref<eng::Transform> Tree;         // the physical tree the cable holds
  bool Connected = false;
  float Force = 100.f;                   // N per metre of cable per unit of slider, per second of frame
  float Multipler = 0.f;                 // the slider value, copied every frame
  eng::Ref<eng::Slider> Power;
  eng::Ref<eng::Rigidbody> Truck;        // body on the hook point's root
  eng::Ref<eng::Rigidbody> Trunk;        // body of the tree's first child
  eng::Ref<eng::LineRenderer> myline;    // the cable: two points
  eng::Ref<eng::AudioSource> myAudio;    // winch motor, on the hook point, played flat
  std::shared_ptr<eng::AudioClip> engineSound;
  eng::Ref<eng::GameObject> Wrench;      // winch controls, shown only while hooked

  void Start() override;
  void Update() override;

  void ConnectMe(eng::GameObject* tre);
  eng::Routine wait();
  // The cable holds a tree (the driver's hand stays on the crank after a gear reach).
  bool Pulling() const override { return Connected; }

 private:
  void LetGo();
};
