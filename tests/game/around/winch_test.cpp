// The winch: slider reset while unhooked, the pull and its scaling, the three release limits, a
// level without a driver, and finding its controls panel shown or hidden.
#include <cmath>
#include <tuple>

#include "engine/render/LineRenderer.h"
#include "engine/ui/Selectable.h"
#include "game/camera/Camer.h"
#include "game/camera/IKControl.h"
#include "game/ground/TreeChanger.h"
#include "game/winch/Hooker.h"
#include "game/winch/TreeHookFinder.h"
#include "tests/game/around/AroundFixture.h"

using namespace eng;
using aroundtest::AroundTest;

namespace {

class WinchTest : public AroundTest {
 protected:
  Hooker* hooker() { return Comp<Hooker>("Canvas"); }
  Slider* power() { return Comp<Slider>("Canvas/Power"); }
  Rigidbody* truck() { return Comp<Rigidbody>("Truck"); }

  // Hooks a tree standing `z` metres ahead of the truck's origin and waits for the cable to hold.
  void HookTreeAt(const Vec3& at) {
    GameObject* tree = AddTree(at);
    hooker()->ConnectMe(tree);
    Seconds(0.35f);
    ASSERT_TRUE(hooker()->Connected);
  }
};

TEST_F(WinchTest, SliderIsHeldAtZeroUntilHookedThenPowersTheCable) {
  Load();
  power()->value = 6.f;
  Step(1);
  EXPECT_EQ(float(power()->value), 0.f);
  EXPECT_FALSE(Obj("Canvas/Wrench")) << "the controls are hidden while unhooked";
  auto* line = Comp<LineRenderer>("Canvas");
  ASSERT_EQ(line->positionCount(), 2);
  EXPECT_EQ(line->GetPosition(1), Vec3::zero());

  HookTreeAt({0, 0, 12});
  power()->value = 6.f;
  Step(1);
  EXPECT_EQ(float(power()->value), 6.f);
  EXPECT_EQ(hooker()->Multipler, 6.f);
  ASSERT_TRUE(Obj("Canvas/Wrench"));
  EXPECT_TRUE(Obj("Canvas/Wrench")->activeSelf());
  // The cable runs between the live hook point and the tree copy.
  Vec3 hook = Obj("Truck/HookPoint")->transform()->position();
  EXPECT_LT(Vec3::Distance(line->GetPosition(0), hook), 1e-3f);
  EXPECT_LT(Vec3::Distance(line->GetPosition(1), hooker()->Tree->position()), 1e-4f);
  EXPECT_EQ(hooker()->Tree->gameObject()->name, "RigidTree(Clone)");
  ASSERT_TRUE(hooker()->Trunk);
  EXPECT_EQ(hooker()->Trunk->gameObject()->name, "Trunk");
}

// Velocity the truck gains from one frame's pull: the frame adds the force, the next frame's
// physics step applies it.
TEST_F(WinchTest, PullGrowsWithCableLengthAndIsScaledByFrameTime) {
  // frame time, cable length (m)
  const std::tuple<float, float> cases[] = {{0.02f, 10.f}, {0.02f, 20.f}, {0.04f, 10.f}};
  for (auto [dt, len] : cases) {
    SCOPED_TRACE(testing::Message() << "dt " << dt << " length " << len);
    Load();
    Time::fixedDeltaTime = dt;  // after loading: the truck's controller sets its own step
    HookTreeAt({0, 0, 2 + len});  // the hook point is 2 m ahead of the truck's origin
    const float before = truck()->velocity().z;
    Rigidbody* trunk = hooker()->Trunk.get();
    const float trunkBefore = trunk->velocity().z;
    power()->value = 1.f;
    Step(1, dt);  // pulls
    power()->value = 0.f;
    Step(1, dt);  // the step applies the pull; this frame pulls with 0
    // F = dt x Multipler x Force x D; dv = F x step / mass.
    const float force = dt * 1.f * 100.f * len;
    EXPECT_NEAR(truck()->velocity().z - before, force * dt / 1000.f, 0.02f * force * dt / 1000.f);
    EXPECT_NEAR(trunk->velocity().z - trunkBefore, -force * dt / 500.f, 0.02f * force * dt / 500.f)
        << "the trunk is pulled back toward the truck";
    const float after = truck()->velocity().z;
    Step(1, dt);
    EXPECT_NEAR(truck()->velocity().z, after, 1e-6f) << "no pull at zero power";
  }
}

// Each limit: the cable holds at 10 m, then the tree is moved past the limit. The crossing frame
// still pulls once; after it the cable is gone and the driver's hand is back on the wheel.
TEST_F(WinchTest, EachReleaseLimitPullsOnceInTheCrossingFrame) {
  struct Case {
    const char* what;
    Vec3 treeAt;  // relative to the hook point (facing +Z)
  } cases[] = {{"under 3 m", {0, 0, 2.5f}},
               {"over 25 m", {0, 0, 25.5f}},
               {"outside 75 degrees", {std::sin(80.f * Mathf::Deg2Rad) * 10, 0, std::cos(80.f * Mathf::Deg2Rad) * 10}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load();
    Time::fixedDeltaTime = 0.02f;
    HookTreeAt({0, 0, 12});
    auto* ik = Comp<IKControl>("Driver");
    EXPECT_EQ(ik->Target.get(), ik->Crank.get()) << "hooking puts the hand on the crank";
    Step(3, 0.02f);
    EXPECT_TRUE(hooker()->Connected);
    const Vec3 hook = Obj("Truck/HookPoint")->transform()->position();
    hooker()->Tree->SetPosition(hook + c.treeAt);
    const Vec3 D = c.treeAt;
    const Vec3 v0 = truck()->velocity();
    power()->value = 2.f;
    Step(1, 0.02f);  // the crossing frame
    EXPECT_FALSE(hooker()->Connected);
    EXPECT_EQ(ik->Target.get(), ik->rightHandObj.get());
    Step(1, 0.02f);  // its pull is applied here
    const Vec3 dv = truck()->velocity() - v0;
    const Vec3 want = D * (0.02f * 2.f * 100.f) * (0.02f / 1000.f);
    EXPECT_LT(Vec3::Distance(dv, want), 0.03f * want.magnitude()) << "dv " << dv.z << " want " << want.z;
    const Vec3 v1 = truck()->velocity();
    Step(2, 0.02f);
    EXPECT_LT(Vec3::Distance(truck()->velocity(), v1), 1e-6f) << "and only once";
    EXPECT_EQ(float(power()->value), 0.f);
  }
}

TEST_F(WinchTest, LevelWithoutDriverHooksAndUnhooks) {
  Load({.driver = false});
  HookTreeAt({0, 0, 12});
  power()->value = 3.f;
  Step(2);
  // The search button lets go while hooked.
  Comp<TreeHookFinder>("Canvas")->TreeSearchButton();
  EXPECT_FALSE(hooker()->Connected);
  Step(1);
  // And the limits too.
  GameObject* near = AddTree({0, 0, 4});
  hooker()->ConnectMe(near);
  Seconds(0.4f);
  EXPECT_FALSE(hooker()->Connected) << "a tree 2 m from the hook lets go at once";
  EXPECT_FALSE(LogContains("error"));
}

TEST_F(WinchTest, HookingSwapsTheTreeHidesMarkersAndReturnsTheCamera) {
  Load();
  auto* rig = Comp<Camer>("Canvas");
  rig->ActiveSelector(1);
  GameObject* tree = AddTree({0, 0, 10});
  auto* finder = Comp<TreeHookFinder>("Canvas");
  finder->TreeSearchButton();
  ASSERT_EQ(rig->Target.get(), rig->HeadSearch.get());
  hooker()->ConnectMe(tree);
  EXPECT_EQ(rig->Target.get(), rig->CamTop.get()) << "back to the close view used before the search";
  EXPECT_FALSE(finder->TreePoints->gameObject()->activeSelf());
  Step(1);
  EXPECT_FALSE(Obj("Tree")) << "the static tree is gone";
  EXPECT_FALSE(hooker()->Connected) << "the cable holds only after 0.3 s";
  Seconds(0.3f);
  EXPECT_TRUE(hooker()->Connected);
  EXPECT_FALSE(finder->Searching);
  EXPECT_TRUE(finder->clean);
}

// The power panel is found by name whether it starts shown or hidden; a panel set in the scene is
// kept. Either way it is hidden while unhooked and shown once the cable holds.
TEST_F(WinchTest, FindsItsControlsShownOrHiddenAndShowsThemWhenHooked) {
  struct Case {
    const char* what;
    aroundtest::LevelOptions level;
    const char* panel;  // the controls the winch should use
  } cases[] = {{"shown at the start", {.wrenchShown = true}, "Canvas/Wrench"},
               {"hidden at the start", {.wrenchShown = false}, "Canvas/Wrench"},
               {"set in the scene", {.wrenchShown = false, .designerPanel = true}, "Canvas/WinchPanel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.level);
    GameObject* panel = Engine::Get().activeScene().Find(c.panel, true);
    ASSERT_TRUE(panel);
    EXPECT_EQ(hooker()->Wrench.get(), panel);
    EXPECT_FALSE(panel->activeSelf()) << "hidden while unhooked";
    HookTreeAt({0, 0, 12});
    Step(1);
    EXPECT_TRUE(panel->activeSelf()) << "shown while the cable holds";
    if (c.level.designerPanel)
      EXPECT_FALSE(Engine::Get().activeScene().Find("Canvas/Wrench", true)->activeSelf()) << "the other panel is left alone";
    Comp<TreeHookFinder>("Canvas")->TreeSearchButton();
    Step(1);
    EXPECT_FALSE(panel->activeSelf()) << "hidden again once the cable lets go";
  }
}

TEST_F(WinchTest, PressWithoutATreeIsLoggedAndIgnored) {
  Load();
  hooker()->ConnectMe(nullptr);
  Seconds(0.5f);
  EXPECT_FALSE(hooker()->Connected);
  EXPECT_TRUE(LogContains("ConnectMe without a tree"));
}

}  // namespace
