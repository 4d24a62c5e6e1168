// The camera rig: modes, the drag turn and its head-view window, the spring-back, the pivot snap,
// the occlusion shift and the path camera.
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "game/camera/CamCast.h"
#include "game/camera/CamCover.h"
#include "game/camera/Camer.h"
#include "game/camera/SmoothFollow.h"
#include "tests/game/around/AroundFixture.h"

using namespace eng;
using aroundtest::AroundTest;

namespace {

class CameraTest : public AroundTest {
 protected:
  Camer* rig() { return Comp<Camer>("Canvas"); }
  Transform* cam() { return Camera::main()->transform(); }
  SmoothFollow* follow() { return Camera::main()->GetComponent<SmoothFollow>(); }
  CamCover* cover() { return Camera::main()->GetComponent<CamCover>(); }
  float yaw() { return rig()->CamRotator->localEulerAngles().y; }
  void SetYaw(float y) { rig()->CamRotator->SetLocalEulerAngles({0, y, 0}); }
  // One drag frame of `dt` in which the pointer moves `dx` screen pixels.
  void Drag(float dx, float dt) {
    Input::InjectMousePosition({640, 360});
    rig()->StartCounting();
    Input::InjectMousePosition({640 + dx, 360});
    Step(1, dt);
    rig()->StopCount();
  }
  void ExpectHeadView() {
    EXPECT_FALSE(rig()->Target);
    EXPECT_EQ(rig()->lastState, 3);
    EXPECT_FALSE(follow()->enabled());
    EXPECT_EQ(cam()->parent(), rig()->CamRotator.get());
    EXPECT_EQ(rig()->CamObj->parent(), Obj("DriverHeadCamera")->transform());
  }
};

TEST_F(CameraTest, StartsInTheChaseViewAndTheButtonCyclesChaseCloseHead) {
  Load();
  EXPECT_EQ(rig()->Target.get(), rig()->CamSol.get());
  EXPECT_FLOAT_EQ(follow()->distance, 2.35f);
  EXPECT_FLOAT_EQ(follow()->height, 1.38f);
  ASSERT_TRUE(cover());
  EXPECT_TRUE(cover()->work);
  EXPECT_LT(Vec3::Distance(rig()->CamTop->position(), rig()->HeadSearch->position()), 1e-4f);
  rig()->CamChanger();
  EXPECT_EQ(rig()->Target.get(), rig()->CamTop.get());
  EXPECT_FLOAT_EQ(follow()->distance, 1.5f);
  EXPECT_FALSE(cover()->work) << "occlusion only in the chase view";
  rig()->CamChanger();
  ExpectHeadView();
  EXPECT_EQ(cam()->localPosition(), Vec3::zero());
  rig()->CamChanger();
  EXPECT_EQ(rig()->Target.get(), rig()->CamSol.get());
  EXPECT_TRUE(follow()->enabled());
  EXPECT_EQ(cam()->parent(), nullptr);
  EXPECT_TRUE(cover()->work);
}

TEST_F(CameraTest, SearchViewKeepsLastStateAndTheButtonThereOnlySwitchesOcclusionOff) {
  Load();
  for (int before : {0, 1, 3}) {
    SCOPED_TRACE(before);
    rig()->ActiveSelector(before);
    rig()->ActiveSelector(2);
    EXPECT_EQ(rig()->Target.get(), rig()->HeadSearch.get());
    EXPECT_TRUE(follow()->enabled());
    EXPECT_EQ(rig()->lastState, before);
    cover()->work = true;
    rig()->CamChanger();
    EXPECT_EQ(rig()->Target.get(), rig()->HeadSearch.get());
    EXPECT_FALSE(cover()->work);
    rig()->ActiveSelector(rig()->lastState);
    EXPECT_EQ(rig()->lastState, before);
  }
}

TEST_F(CameraTest, KeyXEntersTheHeadViewFromAnyMode) {
  Load();
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    rig()->ActiveSelector(mode);
    Input::InjectKey(Key::X, true);
    Step(1);
    Input::InjectKey(Key::X, false);
    Step(1);
    ExpectHeadView();
  }
}

TEST_F(CameraTest, HeadViewWithTheDriverHeadInactiveRidesTheSpareAnchor) {
  Load();
  const Vec3 head = Obj("DriverHeadCamera")->transform()->position();
  Obj("DriverHeadCamera")->SetActive(false);
  rig()->ActiveSelector(3);
  Transform* spare = rig()->headyedek->transform();
  EXPECT_EQ(rig()->CamObj->parent(), spare);
  EXPECT_EQ(spare->root(), Obj("Truck")->transform());
  EXPECT_LT(Vec3::Distance(spare->position(), head), 1e-4f) << "at the driver's eyes";
}

// In a level the truck starts under its stage object and `CarFreer` makes it a root object: the
// spare anchor made before that must still ride on the truck, not stay with the stage.
TEST_F(CameraTest, SpareHeadAnchorRidesTheTruckAfterItLeavesItsStage) {
  Load();
  Transform* truck = Obj("Truck")->transform();
  Transform* head = Obj("DriverHeadCamera")->transform();
  GameObject* stage = GameObject::Create("Stage");
  truck->SetParent(stage->transform(), true);
  rig()->Start();  // the rig's start, with the truck still under its stage
  Transform* spare = rig()->headyedek->transform();
  EXPECT_EQ(spare->parent(), truck);
  truck->SetParent(nullptr, true);  // what CarFreer does
  truck->SetPosition({30, 0, 50});
  EXPECT_LT(Vec3::Distance(spare->position(), head->position()), 1e-4f);
}

// Drag of one frame: yaw += (start x - pointer x) x dt. The window applies only when lastState is 3.
TEST_F(CameraTest, DragTurnIsWindowedOnlyFromTheHeadView) {
  struct Case {
    int mode;
    float start, dx;  // yaw before, pointer move in pixels (dt 0.1: -10 px turns +1 degree)
    float want;
  } cases[] = {
      {3, 30, -80, 35},     // 38 -> 35
      {3, 330, 80, 325},    // 322 -> 325
      {3, 10, 120, 359},    // -2 -> -1 (reads 359)
      {3, 30, -200, 50},    // jumps past 40 in one frame: left alone
      {3, 100, -50, 105},   // outside both windows
      {2, 30, -80, 35},     // search view entered from the head view keeps the window
      {0, 30, -80, 38},     // chase view: free
      {1, 330, 200, 310},   // close view: free
  };
  Load();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " start " << c.start << " dx " << c.dx);
    if (c.mode == 2) rig()->ActiveSelector(3);
    rig()->ActiveSelector(c.mode);
    SetYaw(c.start);
    Drag(c.dx, 0.1f);
    EXPECT_NEAR(yaw(), c.want, 1e-3f);
  }
}

TEST_F(CameraTest, SpringBackWaitsThreeSecondsThenTurnsToTheNearerOf0And360) {
  struct Case {
    float start, after1s;
  } cases[] = {{100, 60}, {180, 140}, {200, 240}, {350, 0}, {20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Load();
    SetYaw(c.start);
    rig()->StartCounting();
    rig()->StopCount();
    Step(30, 0.1f);  // 3 s: held
    EXPECT_NEAR(yaw(), c.start, 1e-3f);
    Step(1, 0.1f);   // the counter runs out
    Step(10, 0.1f);  // 1 s at 40 deg/s
    EXPECT_NEAR(yaw(), c.after1s, 1e-2f);
    Vec3 e = rig()->CamRotator->localEulerAngles();
    EXPECT_NEAR(Mathf::DeltaAngle(0, e.x), 0, 1e-3f);
    EXPECT_NEAR(Mathf::DeltaAngle(0, e.z), 0, 1e-3f);
  }
}

TEST_F(CameraTest, PivotEasesThenSnapsWithin5cmAnd3Degrees) {
  struct Case {
    float offset, degrees;
    bool snaps;
  } cases[] = {{0.04f, 2.f, true}, {0.06f, 2.f, false}, {0.04f, 4.f, false}, {2.f, 30.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " m " << c.degrees << " deg");
    Load();
    Transform* target = rig()->Target.get();
    Transform* pivot = rig()->CamObj.get();
    pivot->SetPosition(target->position() + Vec3{c.offset, 0, 0});
    pivot->SetRotation(target->rotation() * Quat::Euler(0, c.degrees, 0));
    const Vec3 from = pivot->position();
    Step(1, 0.02f);
    const float dist = Vec3::Distance(pivot->position(), target->position());
    const float angle = Quat::Angle(pivot->rotation(), target->rotation());
    if (c.snaps) {
      EXPECT_LT(dist, 1e-5f);
      EXPECT_LT(angle, 1e-2f);
    } else if (c.offset > 0.05f) {
      // Position eases at 5/s: a tenth of the way in a 0.02 s frame.
      EXPECT_NEAR(Vec3::Distance(from, pivot->position()), c.offset * 0.1f, 1e-4f);
    } else {
      EXPECT_GT(angle, 1.f) << "the rotation eases, no snap above 3 degrees";
    }
  }
}

TEST_F(CameraTest, BumpShiftsTheFollowTargetFor3sAfterTheLastBumpButNotForTruckOrTree) {
  Load();
  Transform* f = Obj("CamFollower")->transform();
  auto bump = [&](GameObject* what) { ASSERT_TRUE(Physics::DeliverTrigger(Camera::main()->gameObject(), what, true)); };
  GameObject* rock = GameObject::Create("Rock");
  rock->AddComponent<BoxCollider>();
  GameObject* tree = AddTree({20, 0, 20});
  GameObject* part = GameObject::Create("Bumper");
  part->transform()->SetParent(Obj("Truck")->transform(), false);
  part->AddComponent<BoxCollider>();
  Step(1);
  bump(tree);
  bump(part);
  bump(Obj("Truck"));
  if (const TypeInfo* tt = TypeRegistry::Find("TextTrigger")) {
    GameObject* talk = GameObject::Create("Talk");
    talk->AddComponent<BoxCollider>()->isTrigger = true;
    talk->AddComponent(*tt);
    bump(talk);
  }
  Seconds(0.5f, 0.02f);
  EXPECT_EQ(f->localPosition(), Vec3::zero());

  bump(rock);
  Seconds(2.f, 0.02f);
  EXPECT_GT(f->localPosition().x, 2.f) << "slides toward local (2.5, 0, 0)";
  bump(rock);  // the 3 s start again
  Seconds(2.9f, 0.02f);
  EXPECT_GT(f->localPosition().x, 2.45f);
  Seconds(1.f, 0.02f);
  const float x = f->localPosition().x;
  EXPECT_LT(x, 2.4f) << "eases back after 3 s";
  EXPECT_GT(x, 0.f);
  // Leaving the chase view puts the target back at once.
  Comp<Camer>("Canvas")->CamChanger();
  Step(1);
  EXPECT_EQ(f->localPosition(), Vec3::zero());
  bump(rock);
  Seconds(1.f, 0.02f);
  EXPECT_EQ(f->localPosition(), Vec3::zero()) << "no shift outside the chase view";
}

TEST_F(CameraTest, PathCameraFliesTheCurveAndLooksAhead) {
  Load();
  GameObject* a = GameObject::Create("P0");
  GameObject* b = GameObject::Create("P1");
  GameObject* c = GameObject::Create("P2");
  b->transform()->SetPosition({10, 0, 10});
  c->transform()->SetPosition({20, 0, 0});
  GameObject* flyer = GameObject::Create("Flyer");
  auto* cc = flyer->AddComponent<CamCast>();
  cc->Path = {a->transform(), b->transform(), c->transform()};
  cc->speed = 0.5f;
  Step(10, 0.1f);  // half way: the middle point
  EXPECT_LT(Vec3::Distance(flyer->transform()->position(), {10, 0, 10}), 1e-3f);
  EXPECT_NEAR(flyer->transform()->forward().x, 1.f, 1e-2f) << "faces along the curve at the top";
  GameObject* look = GameObject::Create("Look");
  look->transform()->SetPosition({10, 0, -10});
  cc->LookAtTarget = look->transform();
  Step(1, 0.f);
  EXPECT_NEAR(flyer->transform()->forward().z, -1.f, 1e-3f);
}

}  // namespace

namespace {

// A wall dropped between the chase camera and the truck: the camera rises and pulls in until it
// sees the truck again, holds while the wall stands, and eases back out once it is gone.
TEST_F(CameraTest, ChaseCameraRisesOverWhatBlocksTheTruckAndEasesBack) {
  Load();
  Step(120, 1.f / 60);
  ASSERT_EQ(follow()->sightBlend, 0.f) << "nothing in the way";
  const float clearY = cam()->position().y;
  // Between the camera and what it follows (the chase anchor behind the truck).
  const Vec3 camPos = cam()->position(), target = Obj("CamFollower")->transform()->position();
  GameObject* wall = GameObject::Create("Rock");
  wall->transform()->SetPosition((camPos + target) * 0.5f);
  wall->AddComponent<BoxCollider>()->size = Vec3{6, 2.f * std::fabs(camPos.y - target.y) + 0.5f, 0.3f};
  Step(90, 1.f / 60);
  EXPECT_GT(follow()->sightBlend, 0.9f);
  EXPECT_GT(cam()->position().y, clearY + 1.5f);
  Step(120, 1.f / 60);
  EXPECT_LT(cam()->position().y, clearY + follow()->sightRise + 0.5f) << "the rise does not add up";
  Destroy(wall);
  Step(300, 1.f / 60);
  EXPECT_EQ(follow()->sightBlend, 0.f);
  EXPECT_NEAR(cam()->position().y, clearY, 0.05f);
}

}  // namespace
