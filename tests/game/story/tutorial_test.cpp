// The two tutorials and the sliding pointer: what each locks and unlocks, where the pointers go,
// the exact completion comparisons, the winch button's pulse, "Level2" and the analytics events.
#include "tests/game/story/StoryFixture.h"

#include <nlohmann/json.hpp>

#include "engine/services/Analytics.h"
#include "engine/ui/Selectable.h"
#include "game/story/ImlecKaydirici.h"
#include "game/story/tutorial_2.h"
#include "game/story/tutroail_1.h"
#include "game/vehicle/WheelSelector.h"
#include "game/vehicle/buttondikkat.h"
#include "game/winch/Hooker.h"
#include "game/winch/TreeHookFinder.h"

namespace storytest {
namespace {

// Scene shared by the tutorial tests: a truck and a stranger to send into trigger volumes, a gas
// object whose pulse is checked, a pointer template, and an analytics log private to the test
// process. Derived fixtures add their tutorial's own controls on top.
class TutorialTest : public StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    // The process id keeps test processes running side by side from writing to one log. Tests
    // within a process share the path, so a leftover file is removed first; otherwise the event
    // counts would include earlier tests.
    events = std::filesystem::temp_directory_path() / ("story_events_" + std::to_string(::getpid()) + ".jsonl");
    std::filesystem::remove(events);
    eng::services::Analytics::SetPath(events.string());
    canvas = Make("Canvas");
    gas = Make("Gas", canvas);
    truck = Make("Truck");
    // The tag is what tells the truck from the stranger, since both carry a box collider. The
    // tests expect the volumes to react to the truck alone.
    truck->tag = "Player";
    truck->AddComponent<eng::BoxCollider>();
    stranger = Make("Stranger");
    stranger->AddComponent<eng::BoxCollider>();
    hand = Make("Hand");  // pointer template
    hand->AddComponent<ImlecKaydirici>()->speed = 2.f;
    // Deliberately not 1, so a clone found at another scale proves that the tutorial set it and
    // did not just inherit the template's.
    hand->transform()->SetLocalScale({3, 3, 3});
  }
  void TearDown() override {
    eng::services::Analytics::ClearPathOverride();
    StoryTest::TearDown();
  }
  eng::Slider* MakeSlider(const std::string& n, float max) {
    auto* s = Make(n, canvas)->AddComponent<eng::Slider>();
    s->maxValue = max;
    return s;
  }
  // A panel at `pos` with a start and an end point of a slide.
  std::pair<eng::Transform*, eng::Transform*> MakeSlide(const std::string& n, eng::Vec3 pos) {
    // The points sit one unit either side of the panel, so a slide is 2 units long: the panel at x
    // = 5 has its points at 4 and 6. At the template's speed of 2 that takes one second.
    auto* p = Make(n, canvas);
    p->transform()->SetPosition(pos);
    auto* a = Make(n + "Start", p);
    a->transform()->SetLocalPosition({-1, 0, 0});
    auto* b = Make(n + "End", p);
    b->transform()->SetLocalPosition({1, 0, 0});
    return {a->transform(), b->transform()};
  }
  // Reads the log as one JSON object per line, in the order written. A log that does not exist
  // gives an empty list, while a malformed line makes parse throw and fails the test.
  std::vector<nlohmann::json> Events() const {
    std::vector<nlohmann::json> v;
    std::ifstream in(events);
    for (std::string line; std::getline(in, line);) v.push_back(nlohmann::json::parse(line));
    return v;
  }
  // The pulse counts as running for as long as its component is on the object, whatever scale the
  // object has at that moment.
  static bool Pulsing(eng::GameObject* go) { return go->GetComponent<buttondikkat>() != nullptr; }

  std::filesystem::path events;
  eng::GameObject *canvas, *gas, *truck, *stranger, *hand;
};

// Ten frames of 0.1 s at speed 2 cover the 2 units from -1 to 1; the eleventh must jump back to
// -1. A pointer that turned round instead would be near 0.8 there.
TEST_F(TutorialTest, PointerSlidesToItsTargetAndStartsOver) {
  auto [start, end] = MakeSlide("Track", {0, 0, 0});
  auto* p = eng::Instantiate(hand, eng::Vec3{-1, 0, 0}, eng::Quat::Identity());
  auto* slide = p->GetComponent<ImlecKaydirici>();
  slide->StartPoint = start;
  slide->TargetPoint = end;
  Frames(1, 0.1f);  // 0.2 units on
  EXPECT_NEAR(p->transform()->position().x, -0.8f, 1e-4f);
  Frames(9, 0.1f);  // at the end (within 0.03)
  EXPECT_NEAR(p->transform()->position().x, 1.f, 0.03f);
  Frames(1, 0.1f);
  EXPECT_NEAR(p->transform()->position().x, -1.f, 1e-4f);
}

// Builds the controls of the driving tutorial but leaves the tutorial component to Start(), so
// that a test can choose the gear slider's value before the tutorial first sees it.
class DrivingTutorialTest : public TutorialTest {
 protected:
  void SetUp() override {
    TutorialTest::SetUp();
    gear = MakeSlider("GearSlider", 3);
    wrench = MakeSlider("WinchPower", 1);
    ceker = MakeSlider("DriveSlider", 1);
    wrenchb = Make("WinchButton", canvas)->AddComponent<eng::Button>();
    std::tie(gearStart, gearEnd) = MakeSlide("Gear", {5, 0, 0});
    std::tie(torqStart, torqEnd) = MakeSlide("Torq", {0, 5, 0});
    anlat = Make("tutotorqanlat", canvas);
    anlat->SetActive(false);
    selector = Make("TorqShift", canvas)->AddComponent<WheelSelector>();
    tutoObj = Make("Tutorial_1");
    tutoObj->AddComponent<eng::BoxCollider>()->isTrigger = true;
    tracker = tutoObj->AddComponent<eng::AnalyticsEventTracker>();
    tracker->eventName = "tutorial_1";
    tracker->parameters = {{"level", "1"}, {"step", "gear"}};
  }
  // Adds the tutorial and fills in its references before running one frame. After that frame the
  // tests expect the locks, the gear pointer and the first analytics event to be in place.
  tutroail_1* Start() {
    auto* t = tutoObj->AddComponent<tutroail_1>();
    t->Gear = gear;
    t->wrench = wrench;
    t->ceker = ceker;
    t->wrenchb = wrenchb;
    // Both pointers come from the same template, so both clones are called "Hand(Clone)" and the
    // tests tell them apart by their parent panel.
    t->Handlegear = hand;
    t->HandleTorq = hand;
    t->GearStartPos = gearStart;
    t->GearEndPos = gearEnd;
    t->torqtutostart = torqStart;
    t->torqtutotarget = torqEnd;
    t->torqanlat = anlat;
    t->myevent = tracker;
    Frames(1);
    return t;
  }
  eng::Slider *gear, *wrench, *ceker;
  eng::Button* wrenchb;
  eng::Transform *gearStart, *gearEnd, *torqStart, *torqEnd;
  eng::GameObject *anlat, *tutoObj;
  WheelSelector* selector;
  eng::AnalyticsEventTracker* tracker;
};

TEST_F(DrivingTutorialTest, LocksThePointsAtTheGearUntilExactlyDrive) {
  gear->value = 0.f;
  auto* t = Start();
  EXPECT_FALSE(wrenchb->interactable);
  EXPECT_FALSE(wrench->interactable);
  EXPECT_FALSE(ceker->interactable);
  ASSERT_TRUE(t->gho);
  eng::Transform* p = t->gho->transform();
  EXPECT_EQ(t->gho->name, "Hand(Clone)");
  EXPECT_EQ(p->parent(), gearEnd->parent());
  EXPECT_LT(eng::Vec3::Distance(p->localScale(), {1, 1, 1}), 1e-5f);
  auto* slide = t->gho->GetComponent<ImlecKaydirici>();
  EXPECT_EQ(slide->StartPoint.get(), gearStart);
  EXPECT_EQ(slide->TargetPoint.get(), gearEnd);
  // Placed at the start; it may have slid for one frame since (speed 2).
  EXPECT_LE(eng::Vec3::Distance(p->position(), gearStart->position()), 2.f / 60 + 1e-4f);

  auto ev = Events();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0]["event"], "tutorial_1");
  EXPECT_EQ(ev[0]["params"], (nlohmann::json{{"level", "1"}, {"step", "gear"}}));
  EXPECT_EQ(ev[0].size(), 3u);  // event, params, time: nothing that names the player

  // Just short of 3, to catch a comparison that rounds or allows a tolerance.
  gear->value = 2.999f;
  Frames(3);
  EXPECT_TRUE(t->gho);
  EXPECT_FALSE(Pulsing(gas));
  gear->value = 3.f;
  Frames(2);
  EXPECT_FALSE(t->gho);
  // Looks the clone up by name as well, because an empty t->gho alone would not show that the
  // object has left the scene.
  EXPECT_FALSE(eng::GameObject::Find("Hand(Clone)"));
  EXPECT_TRUE(Pulsing(gas));
  // The gear stays at 3 for two frames, so a tutorial that added the pulse on each frame would
  // leave two here.
  EXPECT_EQ(gas->GetComponents<buttondikkat>().size(), 1u);
}

TEST_F(DrivingTutorialTest, GearAlreadyInDriveDropsThePointerInTheFirstFrame) {
  gear->value = 3.f;
  auto* t = Start();
  Frames(1);
  EXPECT_FALSE(t->gho);
  EXPECT_TRUE(Pulsing(gas));
}

TEST_F(DrivingTutorialTest, VolumeOpensTheDriveSelectorWithItsExplanationAndPointer) {
  auto* t = Start();
  eng::Physics::DeliverTrigger(tutoObj, stranger, true);
  EXPECT_FALSE(t->once);
  EXPECT_FALSE(anlat->activeSelf());

  eng::Physics::DeliverTrigger(tutoObj, truck, true);
  EXPECT_TRUE(t->once);
  EXPECT_TRUE(anlat->activeSelf());
  EXPECT_TRUE(selector->Tutorial);
  EXPECT_TRUE(ceker->interactable);
  EXPECT_FALSE(wrenchb->interactable);  // the winch stays for the winch tutorial
  EXPECT_FALSE(wrench->interactable);
  // Both pointers are up: the gear is not in drive yet.
  std::vector<eng::Transform*> pointers;
  // Searches the torque panel only: the gear pointer has the same name but hangs under the gear
  // panel.
  for (eng::Transform* c : torqEnd->parent()->children())
    if (c->gameObject()->name == "Hand(Clone)") pointers.push_back(c);
  ASSERT_EQ(pointers.size(), 1u);
  EXPECT_LT(eng::Vec3::Distance(pointers[0]->localScale(), {2.692329f, 1, 1}), 1e-4f);
  // No frame has run since the trigger, so this pointer has not slid yet and needs no allowance
  // for movement, unlike the gear pointer in the test above.
  EXPECT_LT(eng::Vec3::Distance(pointers[0]->position(), torqStart->position()), 1e-4f);
  EXPECT_TRUE(t->gho);

  eng::Physics::DeliverTrigger(tutoObj, truck, true);  // once only
  Frames(1);
  int count = 0;
  for (eng::Transform* c : torqEnd->parent()->children()) count += c->gameObject()->name == "Hand(Clone)";
  EXPECT_EQ(count, 1);

  // Picking a drive ends the step: explanation hidden, event fired by the tracker on "Tutorial_1".
  selector->WheelPick();
  EXPECT_FALSE(selector->Tutorial);
  EXPECT_FALSE(anlat->activeSelf());
  // One event from the start and one from the pick; the repeated trigger in between must have
  // added none.
  EXPECT_EQ(Events().size(), 2u);
}

// Unlike the driving fixture, this one starts its tutorial in SetUp, so each test begins with the
// winch controls locked and the volume not yet reached.
class WinchTutorialTest : public TutorialTest {
 protected:
  void SetUp() override {
    TutorialTest::SetUp();
    wrenchb = Make("WinchButton", canvas)->AddComponent<eng::Button>();
    wrenchs = MakeSlider("WinchPower", 1);
    std::tie(objStart, objTarget) = MakeSlide("Power", {0, -5, 0});
    hookShow = Make("tutohookanlat", canvas);
    hookShow->SetActive(false);
    // The real winch and search, switched off: the test sets their state.
    hooker = canvas->AddComponent<Hooker>();
    hooker->SetEnabled(false);
    finder = canvas->AddComponent<TreeHookFinder>();
    finder->SetEnabled(false);
    tutoObj = Make("Tutorial_2");
    tutoObj->AddComponent<eng::BoxCollider>()->isTrigger = true;
    t = tutoObj->AddComponent<tutorial_2>();
    t->wrenchb = wrenchb;
    t->wrenchs = wrenchs;
    t->hook = hooker;
    t->searcher = finder;
    t->HookObj = hand;
    t->objStart = objStart;
    t->objTarget = objTarget;
    t->hookShow = hookShow;
    Frames(1);
  }
  // Sends the truck into the volume, then runs a frame so that the tutorial's per-frame work has
  // seen it before the test goes on.
  void Reach() {
    eng::Physics::DeliverTrigger(tutoObj, truck, true);
    Frames(1);
  }
  // Asks whether the key exists, not what it holds: completion stores 0, which could not be told
  // from a missing key read with a default of 0.
  bool Done() const { return eng::PlayerPrefs::HasKey("Level2"); }

  eng::Button* wrenchb;
  eng::Slider* wrenchs;
  eng::Transform *objStart, *objTarget;
  eng::GameObject *hookShow, *tutoObj;
  Hooker* hooker;
  TreeHookFinder* finder;
  tutorial_2* t;
};

TEST_F(WinchTutorialTest, LockedUntilTheVolumeThenTheButtonPulsesUntilASearchAndAgainAfterIt) {
  EXPECT_FALSE(wrenchb->interactable);
  EXPECT_FALSE(wrenchs->interactable);
  eng::Physics::DeliverTrigger(tutoObj, stranger, true);
  Frames(1);
  EXPECT_FALSE(t->once);
  EXPECT_FALSE(Pulsing(wrenchb->gameObject()));

  Reach();
  EXPECT_TRUE(hookShow->activeSelf());
  EXPECT_TRUE(wrenchb->interactable);
  EXPECT_TRUE(wrenchs->interactable);
  EXPECT_TRUE(Pulsing(wrenchb->gameObject()));

  // Full power without a search or a hook completes nothing.
  wrenchs->value = 1.f;
  Frames(3);
  EXPECT_FALSE(Done());
  // Must be back at 0 before the search begins, because full power during a search completes the
  // tutorial and would end this test early.
  wrenchs->value = 0.f;

  Frames(20);  // the pulse has grown the button
  finder->Searching = true;
  Frames(2);
  EXPECT_FALSE(Pulsing(wrenchb->gameObject()));
  // Ending the pulse must also restore the button's size, or it would stay at whatever scale the
  // pulse had reached.
  EXPECT_EQ(wrenchb->transform()->localScale(), eng::Vec3(1, 1, 1));
  EXPECT_FALSE(hookShow->activeSelf());
  EXPECT_FALSE(eng::GameObject::Find("Hand(Clone)"));  // no hook, no pointer

  finder->Searching = false;  // cancelled
  Frames(2);
  EXPECT_TRUE(Pulsing(wrenchb->gameObject()));
  EXPECT_FALSE(hookShow->activeSelf());  // the explanation does not come back
}

TEST_F(WinchTutorialTest, HookedShowsOnePointerAndFullPowerExactlyCompletes) {
  Reach();
  hooker->Connected = true;
  // Connected stays true for three frames, so a pointer created on each frame instead of once
  // would show up in the count below.
  Frames(3);
  EXPECT_FALSE(Pulsing(wrenchb->gameObject()));
  // Here t->hooker is the pointer's clone; the winch is t->hook, which SetUp wired to the
  // fixture's own hooker.
  ASSERT_TRUE(t->hooker);
  eng::Transform* p = t->hooker->transform();
  EXPECT_EQ(p->parent(), objTarget->parent());
  EXPECT_LT(eng::Vec3::Distance(p->localScale(), {2.289565f, 2.28957f, 2.28957f}), 1e-4f);
  int pointers = 0;
  for (eng::Transform* c : objTarget->parent()->children()) pointers += c->gameObject()->name == "Hand(Clone)";
  EXPECT_EQ(pointers, 1);

  wrenchs->value = 0.999f;
  Frames(3);
  EXPECT_FALSE(Done());
  wrenchs->value = 1.f;
  Frames(2);
  EXPECT_TRUE(Done());
  // The default of -1 separates a stored 0 from a missing key.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Level2", -1), 0);
  EXPECT_TRUE(Pulsing(gas));
  EXPECT_FALSE(eng::GameObject::Find("Hand(Clone)"));
  EXPECT_FALSE(eng::GameObject::Find("Tutorial_2"));
}

// The real winch, ahead of the tutorial in the frame, sets its slider back to 0 every frame while
// no cable holds: a pull to full power during a search still completes the tutorial.
TEST_F(WinchTutorialTest, FullPowerDuringASearchCompletesWithTheWinchRunning) {
  // The winch needs the same slider the tutorial watches, otherwise it would have nothing to reset
  // and the test would not exercise the conflict.
  hooker->Power = wrenchs;
  hooker->SetEnabled(true);
  t->SetEnabled(false);  // live again after the winch: it now runs after the winch in a frame
  t->SetEnabled(true);
  Reach();
  finder->Searching = true;
  Frames(2);
  wrenchs->value = 1.f;  // the player's drag: the slider fires its event
  Frames(2);
  // The slider reads 0 again by the time the tutorial gets its turn in the frame, so completion
  // has to come from the change event raised by the assignment, not from reading the value.
  EXPECT_EQ(wrenchs->value(), 0.f) << "the winch zeroed it";
  EXPECT_TRUE(Done());
  EXPECT_FALSE(eng::GameObject::Find("Tutorial_2"));
}

// Replaying the tutorial after level 2 has stages open leaves them open.
TEST_F(WinchTutorialTest, CompletingNeverLowersLevel2) {
  // Any value above the 0 that a first completion stores will do; finishing again must leave it at
  // 2.
  eng::PlayerPrefs::SetInt("Level2", 2);
  Reach();
  finder->Searching = true;
  wrenchs->value = 1.f;
  Frames(2);
  EXPECT_FALSE(eng::GameObject::Find("Tutorial_2"));
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Level2", -1), 2);
}

// The plain case: Connected stays false and the winch is disabled, so the slider keeps its 1 and
// the search flag alone makes full power count.
TEST_F(WinchTutorialTest, FullPowerDuringASearchCompletesWithoutAPointer) {
  Reach();
  finder->Searching = true;
  wrenchs->value = 1.f;
  Frames(2);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Level2", -1), 0);
  EXPECT_FALSE(eng::GameObject::Find("Tutorial_2"));
}

}  // namespace
}  // namespace storytest
