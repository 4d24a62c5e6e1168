// The crew: the driver's gear reach and crank, the hand's easing and IK goals, the passenger's
// brake weight and his glance at "CamTrigger" volumes.
#include "game/camera/IKControl.h"
#include "game/camera/ZoltIkControl.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/winch/Hooker.h"
#include "tests/game/around/AroundFixture.h"

using namespace eng;
using aroundtest::AroundTest;

namespace {

class IKTest : public AroundTest {
 protected:
  IKControl* ik() { return Comp<IKControl>("Driver"); }
  Transform* target() { return ik()->Target.get(); }

  // The passenger: figure, hand target, gaze points and a small collider for trigger volumes.
  ZoltIkControl* AddPassenger() {
    GameObject* p = GameObject::Create("Passenger");
    p->transform()->SetParent(Obj("Truck")->transform(), false);
    p->transform()->SetLocalPosition({0.5f, 0.2f, 1});
    auto mk = [&](const char* n, Vec3 at) {
      GameObject* g = GameObject::Create(n);
      g->transform()->SetParent(p->transform(), false);
      g->transform()->SetLocalPosition(at);
      return g->transform();
    };
    Transform* hand = mk("Dash", {0.1f, 1.1f, 0.5f});
    Transform* fwd = mk("Ahead", {0, 1.6f, 5});
    Transform* drv = mk("AtDriver", {-1, 1.6f, 0});
    Transform* look = mk("LookPoint", {0, 1.6f, 5});
    p->AddComponent<SphereCollider>()->radius = 0.3f;
    p->AddComponent<Animator>();
    auto* z = p->AddComponent<ZoltIkControl>();
    z->rightHandObj = hand;
    z->LookForward = fwd;
    z->LookDriver = drv;
    z->lookObj = look;
    return z;
  }
  GameObject* CamTriggerVolume(const char* tag = "CamTrigger") {
    GameObject* v = GameObject::Create("Volume");
    v->tag = tag;
    v->AddComponent<BoxCollider>()->isTrigger = true;
    return v;
  }
};

TEST_F(IKTest, TwoGearChangesHalfASecondApartMakeOneReach) {
  Load();
  EXPECT_EQ(target(), ik()->rightHandObj.get());
  ik()->ChangeGear();
  EXPECT_EQ(target(), ik()->GearKnob.get());
  EXPECT_TRUE(ik()->Changing);
  Seconds(0.5f, 0.05f);
  ik()->ChangeGear();  // absorbed
  Seconds(0.45f, 0.05f);
  EXPECT_EQ(target(), ik()->GearKnob.get());
  Seconds(0.1f, 0.05f);
  EXPECT_EQ(target(), ik()->rightHandObj.get()) << "back 1 s after the first call";
  EXPECT_FALSE(ik()->Changing);
  // Reached by name through the registry, as the gearbox calls it.
  const OpInfo* op = ik()->type()->FindOp("ChangeGear");
  ASSERT_TRUE(op);
  op->invoke(ik(), {});
  EXPECT_EQ(target(), ik()->GearKnob.get());
}

TEST_F(IKTest, GearChangeWhileHookedReturnsTheHandToTheCrank) {
  Load();
  Comp<Hooker>("Canvas")->ConnectMe(AddTree({0, 0, 12}));
  Seconds(0.4f, 0.05f);
  ASSERT_TRUE(Comp<Hooker>("Canvas")->Connected);
  ik()->ChangeGear();
  EXPECT_EQ(target(), ik()->GearKnob.get());
  Seconds(1.1f, 0.05f);
  EXPECT_EQ(target(), ik()->Crank.get());
  ik()->ReleaseCrank();
  EXPECT_EQ(target(), ik()->rightHandObj.get());
  ik()->HoldCrank();
  EXPECT_EQ(target(), ik()->Crank.get());
}

TEST_F(IKTest, HandEasesOntoItsTargetAndTheFigureReachesIt) {
  Load();
  Transform* follow = ik()->RightHandFollow.get();
  Transform* crank = ik()->Crank.get();
  EXPECT_LT(Vec3::Distance(follow->position(), ik()->rightHandObj->position()), 1e-5f) << "starts at rest";
  ik()->HoldCrank();
  const float d0 = Vec3::Distance(follow->position(), crank->position());
  Step(1, 0.02f);
  EXPECT_NEAR(Vec3::Distance(follow->position(), crank->position()), d0 * 0.9f, 1e-4f) << "factor 5 x dt";
  Seconds(2.f, 0.02f);
  EXPECT_LT(Vec3::Distance(follow->position(), crank->position()), 1e-5f) << "snapped";
  Animator* a = Comp<Animator>("Driver");
  EXPECT_EQ(a->GetIKPositionWeight(AvatarIKGoal::RightHand), 1.f);
  EXPECT_LT(Vec3::Distance(a->GetIKPosition(AvatarIKGoal::RightHand), crank->position()), 1e-5f);
  EXPECT_EQ(a->GetLookAtWeight(), 1.f);
  // The two-bone solve puts the hand on the crank.
  Transform* hand = a->GetBoneTransform(HumanBone::RightHand);
  ASSERT_TRUE(hand);
  EXPECT_LT(Vec3::Distance(hand->position(), crank->position()), 0.03f);

  const Vec3 grip = Obj("Truck/Driver/LeftGrip")->transform()->position();
  ASSERT_EQ(a->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.f);
  ik()->ikActive = false;
  Step(3);
  EXPECT_EQ(a->GetIKPositionWeight(AvatarIKGoal::RightHand), 0.f);
  EXPECT_EQ(a->GetIKRotationWeight(AvatarIKGoal::RightHand), 0.f);
  EXPECT_EQ(a->GetLookAtWeight(), 0.f);
  // Only the right hand and the gaze are let go: the left hand keeps its grip on the wheel.
  EXPECT_EQ(a->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.f);
  EXPECT_EQ(a->GetIKRotationWeight(AvatarIKGoal::LeftHand), 1.f);
  EXPECT_LT(Vec3::Distance(a->GetBoneTransform(HumanBone::LeftHand)->position(), grip), 0.03f);
  // With the component switched off nothing holds the goals any more.
  ik()->SetEnabled(false);
  Step(1);
  EXPECT_EQ(a->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.f);
}

TEST_F(IKTest, PassengerHandWeightFollowsTheBrake) {
  Load();
  ZoltIkControl* z = AddPassenger();
  auto* car = Comp<TRK_CarControllerV3>("Truck");
  Animator* a = z->gameObject()->GetComponent<Animator>();
  for (float brake : {0.f, 0.4f, 1.f}) {
    SCOPED_TRACE(brake);
    car->brakeInput = brake;
    Step(2);
    EXPECT_FLOAT_EQ(z->Weight, brake);
    EXPECT_FLOAT_EQ(a->GetIKPositionWeight(AvatarIKGoal::RightHand), brake);
    EXPECT_FLOAT_EQ(a->GetIKRotationWeight(AvatarIKGoal::RightHand), brake);
  }
}

// Glance: 1 s after the volume, 3 s at the driver, then 8 s before another can start.
TEST_F(IKTest, CamTriggerDuringAGlanceOrTheWaitAfterItStartsNone) {
  Load();
  ZoltIkControl* z = AddPassenger();
  GameObject* vol = CamTriggerVolume();
  GameObject* other = CamTriggerVolume("Untagged");
  Step(1);
  auto enter = [&](GameObject* v) { ASSERT_TRUE(Physics::DeliverTrigger(v, z->gameObject(), true)); };
  enter(other);
  EXPECT_FALSE(z->Once);
  enter(vol);
  EXPECT_TRUE(z->Once);
  Seconds(0.9f, 0.1f);
  EXPECT_EQ(z->Target.get(), z->LookForward.get());
  Seconds(0.2f, 0.1f);
  EXPECT_EQ(z->Target.get(), z->LookDriver.get());
  enter(vol);  // during the glance
  Seconds(3.f, 0.1f);  // 4.1 s
  EXPECT_EQ(z->Target.get(), z->LookForward.get());
  Seconds(7.f, 0.1f);  // 11.1 s
  enter(vol);  // inside the wait
  EXPECT_TRUE(z->Once);
  Seconds(1.f, 0.1f);  // 12.1 s
  EXPECT_FALSE(z->Once);
  EXPECT_EQ(z->Target.get(), z->LookForward.get()) << "the ignored volumes started nothing";
  // The gaze point eases toward the target.
  z->Target = z->LookDriver;
  const float d0 = Vec3::Distance(z->lookObj->position(), z->LookDriver->position());
  Step(1, 0.02f);
  EXPECT_NEAR(Vec3::Distance(z->lookObj->position(), z->LookDriver->position()), d0 * 0.9f, 1e-3f);
}

}  // namespace
