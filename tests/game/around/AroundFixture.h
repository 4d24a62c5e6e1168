#pragma once
// Shared set-up for the around-the-truck tests: a fresh engine with physics, the animator pass and
// the UI, and one small level built from text: a truck with a hook point, camera anchors and a
// driver; a physical tree template; a "Canvas" with the winch, the tree search, the tree swapper,
// the camera rig, the power slider, the "Wrench" controls (shown or hidden at the start) and a
// marker template. Trees are added
// per test.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/res/SceneFile.h"
#include "engine/ui/UISystem.h"
#include "tests/support/GameTest.h"

namespace aroundtest {

struct LevelOptions {
  bool driver = true;
  bool wrenchShown = true;    // "Canvas/Wrench" active when the level starts
  bool designerPanel = false; // the winch's Wrench set in the scene to a hidden "Canvas/WinchPanel"
};

inline std::string LevelText(const LevelOptions& o = {}) {
  std::string driver = o.driver ? R"(,
      {"name": "Driver", "tag": "Driver", "position": [-0.5, 0.2, 1], "components": [
         {"type": "Animator"},
         {"type": "IKControl", "rightHandObj": "Truck/Driver/Wheel", "RightHandFollow": "Truck/Driver/Follow",
          "leftHandObj": "Truck/Driver/LeftGrip", "lookObj": "Truck/Driver/Look",
          "GearKnob": "Truck/Driver/Knob", "Crank": "Truck/Driver/Crank"}],
       "children": [
         {"name": "DriverHeadCamera", "position": [0, 1.6, 0]},
         {"name": "Wheel", "position": [0.1, 1.15, 0.45]},
         {"name": "Follow"},
         {"name": "LeftGrip", "position": [-0.25, 1.15, 0.4]},
         {"name": "Look", "position": [0, 1.6, 5]},
         {"name": "Knob", "position": [0.45, 0.9, 0.3]},
         {"name": "Crank", "position": [0.35, 1.1, 0.35]}]})"
                             : "";
  const std::string wrenchActive = o.wrenchShown ? "" : R"(, "active": false)";
  const std::string wrenchRef = o.designerPanel ? R"(, "Wrench": "Canvas/WinchPanel")" : "";
  const std::string panel = o.designerPanel ? R"(,
      {"name": "WinchPanel", "active": false, "components": [{"type": "RectTransform"}]})" : "";
  return R"({"name": "AroundTest", "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 3, -8],
     "components": [{"type": "Camera"}, {"type": "SmoothFollow", "rotationDamping": 3, "heightDamping": 2}]},
    {"name": "Truck", "tag": "Player", "components": [
       {"type": "Rigidbody", "mass": 1000, "useGravity": false, "drag": 0, "angularDrag": 0},
       {"type": "BoxCollider", "size": [2, 1, 4]},
       {"type": "TRK_CarControllerV3", "enabled": false}],
     "children": [
      {"name": "HookPoint", "tag": "HookPoint", "position": [0, 0, 2],
       "components": [{"type": "AudioSource", "playOnAwake": false, "loop": true}]},
      {"name": "CamSolPos", "position": [0, 2, -4]},
      {"name": "CamSearchPos", "position": [0, 4, 1], "rotation": [30, 0, 0]},
      {"name": "CamHeadPos"},
      {"name": "CamObj", "children": [{"name": "CamRotator", "children": [{"name": "CamFollower"}]}]})" +
         driver + R"(]},
    {"name": "RigidTree", "tag": "Tree", "active": false, "children": [
      {"name": "Trunk", "components": [
         {"type": "Rigidbody", "mass": 500, "useGravity": false, "drag": 0, "angularDrag": 0},
         {"type": "CapsuleCollider", "radius": 0.3, "height": 6, "center": [0, 3, 0]}]}]},
    {"name": "Canvas", "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
       {"type": "Canvas"},
       {"type": "Hooker", "Force": 100, "Power": "Canvas/Power")" + wrenchRef + R"(},
       {"type": "TreeHookFinder", "TargetterObj": "Canvas/Marker", "TreePoints": "Canvas/Points"},
       {"type": "TreeChanger", "RigidTree": "RigidTree"},
       {"type": "LineRenderer"},
       {"type": "Camer", "smooth": "Main Camera"}],
     "children": [
      {"name": "Power", "components": [{"type": "RectTransform", "sizeDelta": [200, 30]},
         {"type": "Slider", "minValue": 0, "maxValue": 10}]},
      {"name": "Wrench")" + wrenchActive + R"(, "components": [{"type": "RectTransform"}]})" + panel + R"(,
      {"name": "Points", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}]},
      {"name": "Marker", "active": false, "components": [
         {"type": "RectTransform", "sizeDelta": [60, 60]},
         {"type": "Image"},
         {"type": "Button", "onClick": [{"target": "Canvas/Marker", "component": "Targetter", "op": "Connect"}]},
         {"type": "Targetter", "UI_Element": "Canvas/Marker"}]}]}]})";
}

class AroundTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    eng::InputSystem::Install();  // ages key edges frame by frame
    eng::PhysicsSystem::Install();
    eng::AnimatorSystem::Install();
    eng::UISystem::Install().readInput = false;
    eng::Physics::SetGravity({0, 0, 0});
    eng::TakeLogLines();
  }

  void Load(const LevelOptions& o = {}) {
    std::vector<std::string> errors;
    ASSERT_TRUE(eng::res::LoadSceneFromText(LevelText(o), "around_test.json", errors))
        << (errors.empty() ? "" : errors.front());
    Step(1);
  }

  static void Step(int frames, float dt = 1.f / 60) {
    for (int i = 0; i < frames; ++i) eng::Engine::Get().Frame(dt);
  }
  static void Seconds(float s, float dt = 1.f / 60) { Step(int(s / dt + 0.5f), dt); }

  static eng::GameObject* Obj(const char* path) { return eng::GameObject::Find(path); }
  template <class T> static T* Comp(const char* path) {
    eng::GameObject* g = Obj(path);
    return g ? g->GetComponent<T>() : nullptr;
  }

  // A static tree (tag "Tree") standing at a world position: capsule for the truck, a larger
  // trigger box for the contact swap, a trunk and crown to draw.
  static eng::GameObject* AddTree(const eng::Vec3& at, const char* name = "Tree") {
    eng::GameObject* t = eng::GameObject::Create(name);
    t->tag = "Tree";
    t->transform()->SetPosition(at);
    auto* cap = t->AddComponent<eng::CapsuleCollider>();
    cap->radius = 0.3f;
    cap->height = 6.f;
    cap->center = {0, 3, 0};
    cap->MarkDirty();
    return t;
  }
};

}  // namespace aroundtest
