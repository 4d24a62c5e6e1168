#include "game/winch/Hooker.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/camera/Camer.h"
#include "game/camera/IKControl.h"
#include "game/common/Tags.h"
#include "game/ground/TreeChanger.h"
#include "game/winch/TreeHookFinder.h"

using namespace eng;

namespace {
IKControl* DriverIK() {
  GameObject* d = GameObject::FindWithTag(game::tags::Driver);
  return d ? d->GetComponent<IKControl>() : nullptr;
}
// The winch controls usually start hidden (the winch shows them once a cable holds), so the
// look-up by name has to see inactive objects too; an active one is still preferred.
GameObject* FindControls(std::string_view name) {
  if (GameObject* g = GameObject::Find(name)) return g;
  Engine& e = Engine::Get();
  if (GameObject* g = e.activeScene().Find(name, true)) return g;
  return e.persistentScene().Find(name, true);
}
Camer* Rig() {
  GameObject* canvas = GameObject::Find(game::names::Canvas);
  return canvas ? canvas->GetComponent<Camer>() : nullptr;
}
}  // namespace

void Hooker::Start() {
  if (GameObject* hp = GameObject::FindWithTag(game::tags::HookPoint)) {
    Hook = hp->transform();
    myAudio = hp->GetComponent<AudioSource>();
    if (myAudio) {
      myAudio->spatialBlend = 0.f;  // the motor is heard in the cab, not placed
      myAudio->clip = engineSound;
    }
    Truck = hp->transform()->root()->gameObject()->GetComponent<Rigidbody>();
  } else {
    Debug::LogWarning("Hooker: no object tagged \"HookPoint\"; the winch cannot pull");
  }
  myline = GetComponent<LineRenderer>();
  if (myline && myline->positionCount() != 2) myline->SetPositionCount(2);
  // A panel the designer set stays; otherwise the one named "Wrench", shown or hidden.
  if (!Wrench) Wrench = FindControls("Wrench");
  if (!Wrench) Debug::LogWarning("Hooker: no \"Wrench\" controls; the power slider is never shown");
}

void Hooker::ConnectMe(GameObject* tre) {
  if (!tre) {
    Debug::LogWarning("Hooker: ConnectMe without a tree");
    return;
  }
  // The driver's right hand goes to the crank.
  if (IKControl* ik = DriverIK()) ik->Target = ik->Crank;
  // The camera goes back to the mode it had before the search.
  if (Camer* rig = Rig()) {
    rig->Target = nullptr;
    rig->ActiveSelector(rig->lastState);
  }
  // The hooked tree gets its hooked look.
  if (auto* changer = GetComponent<TreeChanger>()) changer->ChangeTree(tre);
  else Debug::LogWarning("Hooker: no TreeChanger next to the winch");
  // The tree markers of the search go.
  if (auto* finder = GetComponent<TreeHookFinder>(); finder && finder->TreePoints)
    finder->TreePoints->gameObject()->SetActive(false);
  // The cable takes hold after 0.3 s, on the tree's physical copy.
  StartCoroutine(wait());
}

Routine Hooker::wait() {
  co_await WaitForSeconds{0.3f};
  auto* changer = GetComponent<TreeChanger>();
  GameObject* brand = changer ? changer->BrandTree.get() : nullptr;
  if (!brand) {
    Debug::LogWarning("Hooker: the hooked tree has no physical copy; the cable does not hold");
    co_return;
  }
  Tree = brand->transform();
  Trunk = brand->transform()->childCount() > 0 ? brand->transform()->GetChild(0)->gameObject()->GetComponent<Rigidbody>()
                                               : nullptr;
  if (!Trunk) Debug::LogWarning("Hooker: ", brand->name, " has no trunk body; only the truck is pulled");
  if (auto* finder = GetComponent<TreeHookFinder>()) {
    finder->clean = true;
    finder->Searching = false;
  }
  Connected = true;
}

void Hooker::LetGo() {
  Connected = false;
  if (IKControl* ik = DriverIK()) ik->Target = ik->rightHandObj;
}

void Hooker::Update() {
  LineRenderer* line = myline.get();
  // Pull strength from the power slider.
  Multipler = Power ? float(Power->value) : 0.f;
  // A hooked tree that has gone (destroyed by something else) cannot hold the cable.
  if (Connected && (!Tree || !Hook)) {
    Debug::LogWarning("Hooker: the cable lost its tree or hook point and lets go");
    LetGo();
  }
  // Without a hook the cable is not drawn.
  if (!Connected) {
    if (line && line->positionCount() >= 2) {
      line->SetPosition(0, Vec3::zero());
      line->SetPosition(1, Vec3::zero());
    }
    // Every pull starts from zero power.
    if (Power) Power->value = 0.f;
    if (Wrench && Wrench->activeSelf()) Wrench->SetActive(false);
    if (myAudio && myAudio->isPlaying()) myAudio->Stop();
    return;
  }
  // 3.1
  if (Wrench && !Wrench->activeSelf()) Wrench->SetActive(true);
  if (AudioSource* a = myAudio.get()) {
    if (!a->isPlaying()) a->Play();
    a->pitch = 1.f + Multipler / 10.f;
  }
  // 3.2
  const Vec3 hook = Hook->position();
  const Vec3 tree = Tree->position();
  const Vec3 D = tree - hook;
  const float k = Time::deltaTime * Multipler * Force;
  if (Truck) Truck->AddForceAtPosition(D * k, hook, ForceMode::Force);
  if (Trunk) Trunk->AddForceAtPosition(-D * k, tree + Vec3::up() * 5.f, ForceMode::Force);
  // 3.3
  if (line && line->positionCount() >= 2) {
    line->SetPosition(0, hook);
    line->SetPosition(1, tree);
  }
  // 3.4, 3.5: the limits, after this frame's pull.
  const float len = D.magnitude();
  if (len < 3.f || len > 25.f) LetGo();
  if (Vec3::Angle(Hook->forward(), D) > 75.f) LetGo();
}

ENG_REGISTER(Hooker) {
  r.field("Hook", &Hooker::Hook)
      .field("Tree", &Hooker::Tree)
      .field("Connected", &Hooker::Connected)
      .field("Force", &Hooker::Force)
      .field("Multipler", &Hooker::Multipler)
      .field("Power", &Hooker::Power)
      .field("Truck", &Hooker::Truck)
      .field("Trunk", &Hooker::Trunk)
      .field("myline", &Hooker::myline)
      .field("myAudio", &Hooker::myAudio)
      .field("engineSound", &Hooker::engineSound)
      .field("Wrench", &Hooker::Wrench)
      .op("ConnectMe", &Hooker::ConnectMe)
      .op("wait", &Hooker::wait);
}
