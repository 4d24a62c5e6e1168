// The scripted stage events on the test truck: the two truck stops (engine, control, smoke, the
// five-line exchange and the child that carries the stage on) and the breakdown (wheels, torque,
// control, freeze, Fesk's line, the child), each once and only for the truck.
#include "tests/game/story/StoryFixture.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/res/SceneFile.h"
#include "game/ground/TRK_WheelCollider.h"
#include "game/story/Stage16TruckStop.h"
#include "game/story/Stage4TruckStop.h"
#include "game/story/l2s6zilboz.h"
#include "game/vehicle/TRK_CarControllerV3.h"

namespace storytest {
namespace {

class EventTest : public StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    eng::Resources::SetDataDir(STORY_DATA_DIR);  // the game's lang.xml and test truck
    eng::Resources::ClearCache();
    SetLanguage("English");
    eng::Physics::SetGravity({0, 0, 0});  // the truck waits where it is put
    MakeInfoText();
    truck = eng::res::InstantiatePrefab("prefabs/TestTruck");
    ASSERT_TRUE(truck);
    truck->transform()->SetEulerAngles({0, 30, 0});
    car = truck->GetComponent<TRK_CarControllerV3>();
    ASSERT_TRUE(car);
    bystander = Make("Bystander");
    bystander->tag = "Player";  // tagged, but not the truck's own collider
    bystander->AddComponent<eng::BoxCollider>();
    bystander->transform()->SetPosition({-50, 0, 0});  // away from the event volumes
    stranger = Make("Stranger");  // untagged
    stranger->AddComponent<eng::BoxCollider>();
    stranger->transform()->SetPosition({50, 0, 0});
    Run(1.5f, kDt);  // past the truck's own engine start
  }
  void TearDown() override {
    eng::Physics::SetGravity({0, -9.81f, 0});
    StoryTest::TearDown();
  }

  // A trigger volume carrying event T, with its continuation child switched off.
  template <class T> T* MakeEvent(const std::string& name) {
    event = Make(name);
    event->transform()->SetPosition({0, 0, 100});  // out of the truck's way: only the test enters it
    event->AddComponent<eng::BoxCollider>()->isTrigger = true;
    next = Make("Continue", event);
    next->SetActive(false);
    return event->AddComponent<T>();
  }
  TRK_WheelCollider* Wheel(const char* n) {
    return truck->transform()->Find(std::string("Wheels/") + n)->gameObject()->GetComponent<TRK_WheelCollider>();
  }

  // A frame length that adds up exactly, so waits end on the frame they are due.
  static constexpr float kDt = 1.f / 32;
  eng::GameObject *truck = nullptr, *bystander = nullptr, *stranger = nullptr, *event = nullptr, *next = nullptr;
  TRK_CarControllerV3* car = nullptr;
};

TEST_F(EventTest, TruckStopsKillTheEngineSmokeAndTalkThenHandTheStageOn) {
  struct Case {
    const char* name;
    std::array<const char*, 5> keys;
    const char* lastLine;
  } cases[] = {
      {"Stage4TruckStop", {"t28", "t29", "t30", "t31", "t32"}, "Fesk: I'll call it in on the radio so they know where we are."},
      {"Stage16TruckStop", {"t80", "t81", "t82", "t83", "t84"}, "Fesk: Radio says a tow truck is on its way. Hang on."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spy->asked.clear();
    car->engineRunning = true;
    car->canControl = true;
    auto* smoke = Make("Smoke");
    smoke->transform()->SetPosition({-3, 4, 1});
    bool* once;
    if (std::string(c.name) == "Stage4TruckStop") {
      auto* e = MakeEvent<Stage4TruckStop>(c.name);
      e->smoke = smoke;
      once = &e->once;
    } else {
      auto* e = MakeEvent<Stage16TruckStop>(c.name);
      e->uralsmoke = smoke;
      once = &e->once;
    }
    Frames(1);

    ASSERT_TRUE(eng::Physics::DeliverTrigger(event, stranger, true));  // untagged: nothing
    EXPECT_FALSE(*once);
    EXPECT_TRUE(car->engineRunning);

    const double t0 = eng::Time::time;
    ASSERT_TRUE(eng::Physics::DeliverTrigger(event, truck, true));
    EXPECT_FALSE(car->engineRunning);
    EXPECT_EQ(car->fuelInput, 0.f);
    EXPECT_FALSE(car->canControl);
    eng::Transform* copy = truck->transform()->Find("Smoke(Clone)");
    ASSERT_TRUE(copy);
    EXPECT_LT(eng::Vec3::Distance(copy->position(), truck->transform()->position()), 1e-4f);
    EXPECT_LT(eng::Quat::Angle(copy->rotation(), eng::Quat::Identity()), 0.01f);
    EXPECT_EQ(panel->Name, "Fesk: ");
    EXPECT_EQ(avatar->texture, panel->Fesk);

    eng::Physics::DeliverTrigger(event, truck, true);  // once only
    Run(12.9f, kDt);
    EXPECT_FALSE(next->activeSelf());
    Run(0.2f, kDt);
    EXPECT_TRUE(next->activeSelf());

    ASSERT_EQ(spy->asked.size(), 5u);
    const double due[5] = {1, 3, 5, 7, 9};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(spy->asked[i].key, c.keys[i]);
      EXPECT_EQ(spy->asked[i].name, i % 2 ? "Kivro: " : "Fesk: ");
      EXPECT_EQ(spy->asked[i].portrait, (i % 2 ? panel->Kivro : panel->Fesk).get());
      EXPECT_NEAR(spy->asked[i].time - t0, due[i], kDt);
    }
    EXPECT_EQ(text->text, c.lastLine);
    // The event gives nothing back: whatever comes next is the child's business.
    EXPECT_FALSE(car->engineRunning);
    EXPECT_FALSE(car->canControl);
    int smokes = 0;
    for (eng::Transform* ch : truck->transform()->children()) smokes += ch->gameObject()->name == "Smoke(Clone)";
    EXPECT_EQ(smokes, 1);
    eng::Destroy(truck->transform()->Find("Smoke(Clone)")->gameObject());
    Frames(1);
  }
}

TEST_F(EventTest, BreakdownCollapsesTheRearWheelsThenControlThenFreezesAndSpeaks) {
  auto* e = MakeEvent<l2s6zilboz>("Breakdown");
  event->AddComponent<eng::AudioSource>();
  e->crashSound = eng::AudioClip::Tone("crash", 80.f, 0.5f);
  Frames(1);
  ASSERT_EQ(e->carc.get(), car);

  // A wheel of the truck, or another "Player" collider, does not set it off.
  ASSERT_TRUE(eng::Physics::DeliverTrigger(event, Wheel("RR")->gameObject(), true));
  EXPECT_FALSE(e->once);
  ASSERT_TRUE(eng::Physics::DeliverTrigger(event, bystander, true));
  EXPECT_FALSE(e->once);

  const float frontRadius = Wheel("FL")->wheelCollider()->radius;
  ASSERT_TRUE(eng::Physics::DeliverTrigger(event, truck, true));
  EXPECT_TRUE(e->once);
  for (const char* w : {"RR", "RL", "MR", "ML"}) {
    SCOPED_TRACE(w);
    EXPECT_EQ(Wheel(w)->camber, 20.f);
    EXPECT_EQ(Wheel(w)->wheelCollider()->radius, 0.2f);
  }
  EXPECT_EQ(Wheel("FL")->camber, 0.f);
  EXPECT_EQ(Wheel("FL")->wheelCollider()->radius, frontRadius);
  EXPECT_EQ(car->engineTorque, 0.f);
  EXPECT_TRUE(car->canControl);

  // Paused, nothing moves on.
  eng::Time::timeScale = 0.f;
  Run(10.f, 0.05f);
  EXPECT_TRUE(car->canControl);
  eng::Time::timeScale = 1.f;

  Run(1.9f, kDt);
  EXPECT_TRUE(car->canControl);
  Run(0.2f, kDt);
  EXPECT_FALSE(car->canControl);
  EXPECT_FALSE(car->rigid->isKinematic);
  Run(2.f, kDt);
  EXPECT_TRUE(car->rigid->isKinematic);
  EXPECT_TRUE(spy->asked.empty());
  Run(1.f, kDt);
  ASSERT_EQ(spy->asked.size(), 1u);
  EXPECT_EQ(spy->asked[0].key, "m29");
  EXPECT_EQ(spy->asked[0].name, "Fesk: ");
  EXPECT_FALSE(next->activeSelf());
  Run(4.f, kDt);
  EXPECT_TRUE(next->activeSelf());
  EXPECT_EQ(text->text, "Fesk: The rear axle is gone! We won't move another metre.");

  eng::Physics::DeliverTrigger(event, truck, true);
  Run(6.f, 0.05f);
  EXPECT_EQ(spy->asked.size(), 1u);
}

TEST_F(EventTest, BreakdownWithoutExtraRearWheelsBreaksTheTwoAndRunsOn) {
  car->ExtraRearWheelsCollider.clear();
  MakeEvent<l2s6zilboz>("Breakdown");  // no audio source: the crash is simply not heard
  Frames(1);
  ASSERT_TRUE(eng::Physics::DeliverTrigger(event, truck, true));
  EXPECT_EQ(Wheel("RR")->camber, 20.f);
  EXPECT_EQ(Wheel("RL")->wheelCollider()->radius, 0.2f);
  EXPECT_EQ(Wheel("MR")->camber, 0.f);
  Run(9.1f, kDt);
  EXPECT_TRUE(car->rigid->isKinematic);
  EXPECT_TRUE(next->activeSelf());
}

}  // namespace
}  // namespace storytest
