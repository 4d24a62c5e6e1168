#include "game/winch/TreeHookFinder.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/camera/Camer.h"
#include "game/camera/IKControl.h"
#include "game/camera/SmoothFollow.h"
#include "game/common/Tags.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/vehicle/buttondikkat.h"
#include "game/winch/Hooker.h"
#include "game/winch/Targetter.h"

using namespace eng;

namespace {
Camer* Rig() {
  GameObject* canvas = GameObject::Find(game::names::Canvas);
  return canvas ? canvas->GetComponent<Camer>() : nullptr;
}
}  // namespace

void TreeHookFinder::Start() {
  TruckHook = GameObject::FindWithTag(game::tags::HookPoint);
  if (TruckHook) car = TruckHook->transform()->root()->gameObject()->GetComponent<TRK_CarControllerV3>();
  else Debug::LogWarning("TreeHookFinder: no object tagged \"HookPoint\"; searches find nothing");
}

void TreeHookFinder::TreeSearchButton() {
  Hooker* hooker = GetComponent<Hooker>();
  Camer* rig = Rig();
  Camera* cam = Camera::main();
  SmoothFollow* follow = cam ? cam->GetComponent<SmoothFollow>() : nullptr;
  if (hooker && hooker->Connected) {
    // Hooked: this press only lets the cable go.
    hooker->Connected = false;
    if (GameObject* d = GameObject::FindWithTag(game::tags::Driver))
      if (auto* ik = d->GetComponent<IKControl>()) ik->ReleaseCrank();
    Searching = false;
  } else if (!rig || rig->Target != rig->HeadSearch || !follow || !follow->enabled()) {
    // The search view is not up: open a search.
    SearchForTrees();
  } else {
    // Close the search.
    rig->ActiveSelector(rig->lastState);
    clean = true;
    Searching = false;
  }
  // The search's on/off click.
  if (myAudio && OnOff) myAudio->PlayOneShot(OnOff);
}

void TreeHookFinder::SearchForTrees() {
  // A new search starts from the first tree.
  Searching = true;
  timer = 0.f;
  if (Camer* rig = Rig()) rig->ActiveSelector(2);
  // Every tree of the level is a candidate.
  Trees.clear();
  for (GameObject* t : GameObject::FindGameObjectsWithTag(game::tags::Tree)) Trees.emplace_back(t);
  Transform* hook = TruckHook ? TruckHook->transform() : nullptr;
  if (!hook) return;
  if (!TargetterObj || !TreePoints) {
    Debug::LogWarning("TreeHookFinder: no marker template or marker container; no markers");
    return;
  }
  // Every tree in reach gets a marker; the player picks, so there is no ranking.
  for (auto& ref : Trees) {
    GameObject* tree = ref.get();
    if (!tree) continue;
    const Vec3 v = tree->transform()->position() - hook->position();
    if (v.magnitude() >= 25.f || Vec3::Angle(hook->forward(), v) >= 75.f) continue;
    GameObject* marker = Instantiate(TargetterObj.get(), Vec3::zero(), Quat::Identity());
    if (!marker) continue;
    marker->transform()->SetParent(TreePoints.get(), false);
    if (auto* t = marker->GetComponent<Targetter>()) t->WorldObject = tree;
    else Debug::LogWarning("TreeHookFinder: the marker template has no Targetter");
    marker->AddComponent<buttondikkat>();
    if (!marker->activeSelf()) marker->SetActive(true);
  }
}

void TreeHookFinder::Update() {
  // F starts a search, as the search button does.
  if (Input::GetKeyDown(Key::F)) TreeSearchButton();
  // One marker a frame.
  if (clean) {
    if (Transform* points = TreePoints.get()) {
      if (points->childCount() > 0) {
        Destroy(points->GetChild(0)->gameObject());
      } else {
        clean = false;
        points->gameObject()->SetActive(true);
      }
    } else {
      clean = false;
    }
  }
  // Driving away closes the search. The timer is only reset by a new search.
  if (Searching) {
    if (car && car->gasInput > 0.f && car->speed > 2.f) timer += Time::deltaTime;
    if (timer > 1.f) TreeSearchButton();
  }
}

ENG_REGISTER(TreeHookFinder) {
  r.field("TruckHook", &TreeHookFinder::TruckHook)
      .field("Trees", &TreeHookFinder::Trees)
      .field("TargetterObj", &TreeHookFinder::TargetterObj)
      .field("TreePoints", &TreeHookFinder::TreePoints)
      .field("clean", &TreeHookFinder::clean)
      .field("OnOff", &TreeHookFinder::OnOff)
      .field("myAudio", &TreeHookFinder::myAudio)
      .field("Searching", &TreeHookFinder::Searching)
      .field("timer", &TreeHookFinder::timer)
      .field("car", &TreeHookFinder::car)
      .op("TreeSearchButton", &TreeHookFinder::TreeSearchButton)
      .op("SearchForTrees", &TreeHookFinder::SearchForTrees);
}
