// The stage controller of a level: level start, pause menu, restart / menu / advance, finish with
// its unlocks, failure with its scaled wait, the reward tally, and the finish and failure volumes.
#include "tests/game/flow/FlowFixture.h"

#include "engine/audio/AudioListener.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/flow/FailZone.h"
#include "game/flow/GameEngine.h"
#include "game/flow/LevelFinisher.h"
#include "game/flow/LevelKeyChanger.h"
#include "engine/services/Analytics.h"

namespace PlayerPrefs = eng::PlayerPrefs;

namespace flowtest {
namespace {

// Level 3 (build index 4) with four stages.
class LevelTest : public FlowTest {
 protected:
  // Several tests call this by hand in mid-test to get a fresh level. The controller's references
  // are all filled in before any frame runs, because it starts up in the first frame, the one
  // StartAt runs.
  void SetUp() override {
    FlowTest::SetUp();
    // Without this a second SetUp would append four more stages, and stages[0] to stages[3] would
    // still point at objects of the previous scene.
    stages.clear();
    eng::Engine::Get().NewScene("Level3", 4);
    canvas = Make("Canvas");
    for (int i = 0; i < 4; ++i) stages.push_back(Make("S" + std::to_string(i), canvas));
    menu = Make("Menu", canvas);
    resume = Make("Resume", menu);
    reload = Make("Reload", menu);
    next = Make("Next", menu);
    options = Make("Options", menu);
    passed = Make("Passed", canvas);
    failed = Make("Failed", canvas);
    native = Make("Native", canvas);
    // Hidden beforehand, so that seeing one of them active later proves the controller opened it.
    // Resume and Reload keep their own active flag under the hidden menu, which is why the tests
    // can read activeSelf on them.
    for (auto* go : {menu, next, options, passed, failed}) go->SetActive(false);
    ge = canvas->AddComponent<GameEngine>();
    for (auto* s : stages) ge->Stages.emplace_back(s);
    ge->MaxStage = 4;
    ge->Menu = menu;
    ge->ResumeLevel = resume;
    ge->reloadObj = reload;
    ge->NextLevel = next;
    ge->Options = options;
    ge->PassedObj = passed;
    ge->FailedObj = failed;
    ge->Nativepanel = native;
  }
  // Starts the level at the given stage.
  void StartAt(int stage) {
    // The stage has to be stored before the frame, since the controller reads it as it starts.
    // Test-specific fields such as ManuelStage or prices must likewise be set before this call.
    PlayerPrefs::SetInt("Stage", stage);
    Frames(1);
  }

  // These point into the scene of the latest SetUp. After a scene change the tests look at stored
  // keys and the active scene's name, not at these objects.
  eng::GameObject *canvas, *menu, *resume, *reload, *next, *options, *passed, *failed, *native;
  std::vector<eng::GameObject*> stages;
  GameEngine* ge;
};

TEST_F(LevelTest, StartShowsTheStoredStageRecordsTheLevelAndAppliesSound) {
  PlayerPrefs::SetInt("Vlm", 1);
  // Starts from a stopped clock, so the 1 expected below shows that level start sets the time
  // scale itself.
  eng::Time::timeScale = 0.f;
  StartAt(2);
  EXPECT_EQ(ge->Stage, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stages[i]->activeSelf(), i == 2) << i;
  EXPECT_EQ(PlayerPrefs::GetInt("PlayedLastlevel"), 4);
  EXPECT_EQ(eng::Time::timeScale, 1.f);
  EXPECT_TRUE(eng::AudioListener::pause);
  EXPECT_TRUE(eng::LogContains("remoteconfig ad_win_instead_next False"));
  EXPECT_TRUE(eng::LogContains("remoteconfig ad_win_and_next False"));
  // The pause flag is global, so it is put back to keep later tests from starting with the sound
  // paused.
  eng::AudioListener::pause = false;
}

TEST_F(LevelTest, StoredStageBeyondTheStagesShowsNone) {
  // With four stages the valid indices are 0 to 3, so 4 is the first one past the end.
  StartAt(4);
  for (auto* s : stages) EXPECT_FALSE(s->activeSelf());
}

TEST_F(LevelTest, ManuelStageLeavesTheStageObjectsAlone) {
  ge->ManuelStage = true;
  // The reverse of what stored stage 3 would normally give: stage 0 is shown and stage 3 hidden.
  // If the controller touched either one, a check below would fail.
  stages[3]->SetActive(false);
  StartAt(3);
  EXPECT_TRUE(stages[0]->activeSelf());
  EXPECT_FALSE(stages[3]->activeSelf());
}

TEST_F(LevelTest, MenuTogglePausesAndResumesAndOffersReloadOnlyWithACheckpoint) {
  StartAt(0);
  native->SetActive(true);
  ge->MenuToggle();
  EXPECT_TRUE(menu->activeSelf());
  EXPECT_EQ(eng::Time::timeScale, 0.f);
  EXPECT_FALSE(reload->activeSelf());
  EXPECT_FALSE(native->activeSelf());
  // Options is opened on top of the menu, and closing the menu has to take it away too.
  options->SetActive(true);
  ge->MenuToggle();
  EXPECT_FALSE(menu->activeSelf());
  EXPECT_FALSE(options->activeSelf());
  EXPECT_EQ(eng::Time::timeScale, 1.f);
  // The first opening had no PPX key and hid Reload. Storing one stands for a saved checkpoint,
  // and the next opening offers it.
  PlayerPrefs::SetFloat("PPX", 12.f);
  ge->MenuToggle();
  EXPECT_TRUE(reload->activeSelf());
}

TEST_F(LevelTest, AdvanceWritesTheNextStageOrTheNextLevel) {
  // wantLoad is a build index. Stages 0 and 2 have a successor within MaxStage 4, so the level
  // stays 4 and the stage goes up by one; stage 3 has none, so the stage returns to 0.
  struct Case {
    int stage, wantStage, wantLoad;
  } cases[] = {{0, 1, 4}, {2, 3, 4},
               // Level 3 is the last level of the build table: no scene 5 to load, the menu instead.
               {3, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    StartAt(c.stage);
    // The load is requested inside an Update and completes as that frame ends, so Loading is
    // already the active scene when the checks run.
    DuringFrame([&] { ge->LoadNextLevel(); });
    EXPECT_EQ(PlayerPrefs::GetInt("Stage"), c.wantStage);
    EXPECT_EQ(PlayerPrefs::GetInt("LoadLevel"), c.wantLoad);
    EXPECT_EQ(eng::Engine::Get().activeScene().name(), "Loading");
    // The Loading scene has replaced the level, so the next case needs a new level and a new
    // controller.
    SetUp();
  }
}

TEST_F(LevelTest, RestartChangesNoKeyAndReturnToMenuTargetsTheMenu) {
  StartAt(1);
  // LoadLevel already holds this level's own index, so a restart that stores 4 again would still
  // leave the snapshot equal.
  PlayerPrefs::SetInt("LoadLevel", 4);
  PlayerPrefs::SetFloat("PPX", 3.f);
  const auto before = Snapshot();
  DuringFrame([&] { ge->Restart(); });
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(eng::Engine::Get().activeScene().name(), "Loading");

  SetUp();
  StartAt(1);
  DuringFrame([&] { ge->ReturnToMenu(); });
  EXPECT_EQ(PlayerPrefs::GetInt("LoadLevel"), 4 - 3);
  // The Loading scene comes first and then goes on to the stored target, so this allows up to 120
  // frames for the menu to arrive.
  EXPECT_TRUE(RunUntilScene(1));
}

// Level 3 of four stages: "Level3" / "Level4" before and after finishing a stage.
TEST_F(LevelTest, FinishUnlocksWithoutEverLowering) {
  // Before the last stage the level's own key becomes the larger of its old value and stage + 1:
  // stage 2 over 1 gives 3, stage 0 over 3 stays 3. The last stage opens the next level's key at 0
  // unless it already holds a value.
  struct Case {
    const char* name;
    int stage;
    const char* key;
    int before;  // -1: absent
    int after;
  } cases[] = {
      {"stage 2, Level3 holds 1: raised", 2, "Level3", 1, 3},
      {"stage 2, Level3 holds 3: kept", 2, "Level3", 3, 3},
      {"stage 0, Level3 absent: created", 0, "Level3", -1, 1},
      {"replay stage 0 after 3 was opened", 0, "Level3", 3, 3},
      {"last stage, Level4 absent: opened", 3, "Level4", -1, 0},
      {"last stage, Level4 holds 2: kept", 3, "Level4", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The third case needs Level3 absent after two cases that stored it, so each case starts from
    // a fresh set-up, and its key is written after that.
    SetUp();
    if (c.before >= 0) PlayerPrefs::SetInt(c.key, c.before);
    StartAt(c.stage);
    ge->FinishStage();
    EXPECT_EQ(ge->LevelNo, 3);
    // The default of -1 tells an absent key from a stored 0, which is the value expected when
    // Level4 is first opened.
    EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), c.after);
    if (c.stage == 3) {
      EXPECT_FALSE(PlayerPrefs::HasKey("Level3"));
    }
  }
}

TEST_F(LevelTest, FinishOpensAnUnclosableMenuAndShowsNextHalfASecondLaterWhilePaused) {
  StartAt(1);
  // With a checkpoint stored, a plain pause would offer Reload, so finding it hidden below is the
  // work of the finish.
  PlayerPrefs::SetFloat("PPX", 1.f);
  ge->FinishStage();
  EXPECT_TRUE(eng::LogContains("FinishStage HERE!"));
  EXPECT_TRUE(menu->activeSelf());
  EXPECT_TRUE(ge->cantclose);
  EXPECT_EQ(eng::Time::timeScale, 0.f);
  EXPECT_FALSE(resume->activeSelf());
  EXPECT_FALSE(reload->activeSelf());
  EXPECT_TRUE(passed->activeSelf());
  EXPECT_FALSE(next->activeSelf());
  // The time scale is 0 here, so the wait for Next has to count real time. The two runs bracket
  // it: still hidden at 0.45 s, shown by 0.55 s.
  Run(0.45f);
  EXPECT_FALSE(next->activeSelf());
  Run(0.1f);
  EXPECT_TRUE(next->activeSelf());
  ge->MenuToggle();
  EXPECT_TRUE(menu->activeSelf()) << "the end-of-stage menu cannot be closed";
  EXPECT_EQ(eng::Time::timeScale, 0.f);
}

TEST_F(LevelTest, KeyNFinishesTheStage) {
  StartAt(0);
  PressKey(eng::Key::N);
  EXPECT_TRUE(passed->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetInt("Level3"), 1);
}

TEST_F(LevelTest, FailureShowsItsPanelTwoScaledSecondsLater) {
  StartAt(0);
  ge->LevelFailed();
  // The runs bracket the two seconds: nothing at 1.9 s, the panel by 2.1 s.
  Run(1.9f);
  EXPECT_FALSE(failed->activeSelf());
  EXPECT_FALSE(menu->activeSelf());
  Run(0.2f);
  EXPECT_TRUE(failed->activeSelf());
  EXPECT_TRUE(menu->activeSelf());
  EXPECT_TRUE(ge->cantclose);
  EXPECT_FALSE(resume->activeSelf());
  EXPECT_EQ(eng::Time::timeScale, 0.f);
}

TEST_F(LevelTest, FailureWaitStandsStillWhilePaused) {
  StartAt(0);
  ge->LevelFailed();
  Run(1.f);
  ge->MenuToggle();  // pause
  // These five seconds must not count toward the wait. Scaled time stands at 1 s before and after,
  // reaches 1.9 s with the next run, and passes 2 s with the last one.
  Run(5.f);
  EXPECT_FALSE(failed->activeSelf());
  ge->MenuToggle();  // resume
  Run(0.9f);
  EXPECT_FALSE(failed->activeSelf());
  Run(0.2f);
  EXPECT_TRUE(failed->activeSelf());
}

TEST_F(LevelTest, FinishAndFailureExcludeEachOther) {
  // A failure after the finish panel is shown is ignored.
  StartAt(0);
  ge->FinishStage();
  // Finishing stopped the clock, which alone would hold back a scaled wait. With time running, the
  // 3 s below would be enough for the panel if the failure had been accepted.
  eng::Time::timeScale = 1.f;  // even if time ran on
  ge->LevelFailed();
  Run(3.f);
  EXPECT_FALSE(failed->activeSelf());

  // A finish while the failure panel is shown changes nothing.
  SetUp();
  StartAt(0);
  ge->LevelFailed();
  Run(2.1f);
  ASSERT_TRUE(failed->activeSelf());
  // Taken once the failure panel is up, so a stage unlock written by the late finish would show as
  // a difference.
  const auto before = Snapshot();
  ge->FinishStage();
  EXPECT_FALSE(passed->activeSelf());
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(LevelTest, FinishDuringTheFailureWaitIsCarriedOutAndTheFailurePanelStillComes) {
  StartAt(0);
  ge->LevelFailed();
  Run(1.f);
  ge->FinishStage();
  EXPECT_TRUE(passed->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetInt("Level3"), 1);
  eng::Time::timeScale = 1.f;  // the wait is scaled: let it run out
  // One second of the wait had passed before the finish stopped the clock, so 1.1 s more takes it
  // past two.
  Run(1.1f);
  EXPECT_TRUE(failed->activeSelf());
  EXPECT_TRUE(menu->activeSelf());
}

TEST_F(LevelTest, SeveralFailuresOpenTheMenuOnce) {
  StartAt(0);
  ge->LevelFailed();
  Run(0.5f);
  ge->LevelFailed();
  // The first wait ends at 2 s and its menu stops the clock, with the second failure, made at 0.5
  // s, still about half a second short. Opening the menu by a plain toggle would close it again
  // when that second wait ends.
  Run(1.6f);
  ASSERT_TRUE(menu->activeSelf());
  eng::Time::timeScale = 1.f;
  Run(0.6f);  // the second wait ends: the menu stays open
  EXPECT_TRUE(menu->activeSelf());
}

TEST_F(LevelTest, RewardTallyAndMakeItDouble) {
  auto text = [&](const char* name, const char* label) {
    auto* t = Make(name, canvas)->AddComponent<eng::Text>();
    t->text = label;
    return t;
  };
  ge->pricet = text("Price", "Price");
  ge->dmgt = text("Damage", "Damage");
  ge->timet = text("Time", "Time");
  ge->totalt = text("Total", "Total");
  // Indexed by stage, so stage 1 earns 100. The net is 100 - 30 - 90 = -20, which shows that
  // penalties may exceed the price and the reward may be negative.
  ge->prices = {50, 100, 70, 80};
  ge->dmgpen = 30;
  ge->timepen = 90;
  PlayerPrefs::SetInt("Money", 5);
  StartAt(1);
  eng::Time::timeScale = 0.f;  // the tally runs in real time
  ge->StartCoroutine(ge->finwaiter());
  // Checked before any frame has run: the money is booked as soon as the coroutine starts, while
  // the labels are filled in during the second that follows.
  EXPECT_EQ(PlayerPrefs::GetInt("Money"), 5 - 20);
  Run(1.f);
  EXPECT_EQ(ge->pricet->text, "+ 100 Price");
  EXPECT_EQ(ge->dmgt->text, "- 30 Damage");
  EXPECT_EQ(ge->timet->text, "- 90 Time");
  EXPECT_EQ(ge->totalt->text, "Total : -20");
  ge->MakeItDouble();
  ge->MakeItDouble();
  // The collect and the two doubling calls together come to three times the net of -20, so 5 ends
  // at -55.
  EXPECT_EQ(PlayerPrefs::GetInt("Money"), 5 - 60);

  // Collect tapped again: one collect per finish, the labels are extended once.
  ge->StartCoroutine(ge->finwaiter());
  Run(1.f);
  EXPECT_EQ(PlayerPrefs::GetInt("Money"), 5 - 60);
  // Each label's original text is kept as the ending, so a second pass over it would have read "+
  // 100 + 100 Price".
  EXPECT_EQ(ge->pricet->text, "+ 100 Price");
  EXPECT_EQ(ge->totalt->text, "Total : -20");
}

TEST_F(LevelTest, RewardWithoutAPriceForTheStageIsLoggedNotAdded) {
  // One price covers stage 0 alone, so stage 2 is out of range. Money must stay absent, not even
  // be written as 0.
  ge->prices = {10};
  StartAt(2);
  ge->MakeItDouble();
  EXPECT_FALSE(PlayerPrefs::HasKey("Money"));
  EXPECT_TRUE(eng::LogContains("no price for stage 2"));
}

// The gear-lever hint in a laid-out canvas: it starts on GearStartPos (not at the canvas's origin,
// where every control sits before the first layout) and, shown, slides visibly toward GearEndPos.
TEST_F(FlowTest, GearHintStartsOnItsStartPointAndSlides) {
  eng::UISystem::Install().readInput = false;
  const std::string level = R"({"name": "HintLevel", "objects": [
    {"name": "Truck", "tag": "Player", "components": [{"type": "TRK_CarControllerV3", "enabled": false}]},
    {"name": "Canvas", "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
       {"type": "Canvas"},
       {"type": "GameEngine", "Handlegear": "Canvas/GearHint", "GearStartPos": "Canvas/GearPanel/GearStart",
        "GearEndPos": "Canvas/GearPanel/GearEnd", "ManuelStage": true}],
     "children": [
      {"name": "GearPanel", "components": [{"type": "RectTransform", "anchoredPosition": [565, 40], "sizeDelta": [90, 300]}],
       "children": [
        {"name": "GearStart", "components": [{"type": "RectTransform", "anchoredPosition": [45, 100], "sizeDelta": [10, 10]}]},
        {"name": "GearEnd", "components": [{"type": "RectTransform", "anchoredPosition": [45, -110], "sizeDelta": [10, 10]}]}]},
      {"name": "GearHint", "active": false, "components": [{"type": "RectTransform", "sizeDelta": [40, 40]},
         {"type": "ImlecKaydirici", "speed": 120}]}]}]})";
  std::vector<std::string> errors;
  ASSERT_TRUE(eng::res::LoadSceneFromText(level, "hint_level.json", errors)) << (errors.empty() ? "" : errors.front());
  Frames(1);
  auto* car = eng::GameObject::Find("Truck")->GetComponent<TRK_CarControllerV3>();
  // The scene gives the truck no hint of its own, so a reference found here was set during the
  // frame above.
  eng::GameObject* hint = car->DikkatHandle.get();
  ASSERT_TRUE(hint);
  const eng::Vec3 start = eng::GameObject::Find("Canvas/GearPanel/GearStart")->transform()->position();
  // Guards the next check: if the layout had not run, hint and start point could both sit at the
  // origin and would match for the wrong reason.
  EXPECT_GT(start.magnitude(), 100.f) << "the start point has its laid-out place";
  EXPECT_LT(eng::Vec3::Distance(hint->transform()->position(), start), 1e-3f);
  hint->SetActive(true);  // what the truck does when the engine runs hot
  Run(1.f);
  EXPECT_GT(eng::Vec3::Distance(hint->transform()->position(), start), 60.f);
}

TEST_F(LevelTest, ReloadCheckpointRequestsTheRestore) {
  StartAt(0);
  DuringFrame([&] { ge->ReloadCheckpoint(); });
  // The request is a stored key, so it outlasts the change to the Loading scene.
  EXPECT_TRUE(PlayerPrefs::HasKey("CheckPoint"));
  EXPECT_EQ(eng::Engine::Get().activeScene().name(), "Loading");
}

TEST_F(LevelTest, VolumesFireOnceAndOnlyForTheTruck) {
  auto volume = [&](const char* name) {
    auto* go = Make(name);
    go->AddComponent<eng::BoxCollider>()->isTrigger = true;
    return go;
  };
  auto* finish = volume("Finish");
  auto* lf = finish->AddComponent<LevelFinisher>();
  auto* pit = volume("Pit");
  pit->AddComponent<FailZone>();
  auto* rock = Make("Rock");
  rock->AddComponent<eng::BoxCollider>();
  auto* truck = Make("Truck");
  // The tag is what sets the truck apart from the rock, which has the same kind of collider.
  truck->tag = "Player";
  truck->AddComponent<eng::BoxCollider>();
  StartAt(0);

  eng::Physics::DeliverTrigger(finish, rock, true);
  EXPECT_FALSE(lf->once);
  EXPECT_FALSE(passed->activeSelf());
  eng::Physics::DeliverTrigger(finish, truck, true);
  EXPECT_TRUE(lf->once);
  EXPECT_TRUE(passed->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetInt("Level3"), 1);
  // Putting the key back to 0 makes a repeated unlock visible, since finishing stage 0 had raised
  // it to 1.
  PlayerPrefs::SetInt("Level3", 0);
  eng::Physics::DeliverTrigger(finish, truck, true);  // a second collider of the truck
  EXPECT_EQ(PlayerPrefs::GetInt("Level3"), 0);

  // The first level is already finished, and a failure after a finish is ignored, so the pit needs
  // a new level.
  SetUp();
  pit = volume("Pit");
  auto* fz = pit->AddComponent<FailZone>();
  truck = Make("Truck");
  truck->tag = "Player";
  truck->AddComponent<eng::BoxCollider>();
  StartAt(0);
  eng::Physics::DeliverTrigger(pit, truck, true);
  EXPECT_TRUE(fz->once);
  Run(2.1f);
  EXPECT_TRUE(failed->activeSelf());
}

TEST_F(LevelTest, LevelKeyChangerNamesTheNextLevelEvent) {
  // The tracker sits on the Next button, which is still hidden, while the changer is on another
  // object whose name becomes the event name. The changer therefore has to reach an inactive
  // object.
  auto* tracker = next->AddComponent<eng::AnalyticsEventTracker>();
  Make("level3_stage_done")->AddComponent<LevelKeyChanger>();
  Frames(1);
  EXPECT_EQ(tracker->eventName, "level3_stage_done");
}

}  // namespace
}  // namespace flowtest
