// Main menu and stage buttons: first run, quality from the device, pages, live and grey buttons,
// new game / resume / stage choice through the loading scene.
#include "tests/game/flow/FlowFixture.h"
#include "game/common/ControlBindings.h"

#include "engine/audio/AudioListener.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UISystem.h"
#include "game/flow/GameEngine.h"
#include "game/flow/LevelButton.h"
#include "game/flow/MainMenu.h"
#include "game/options/ControlsPage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace PlayerPrefs = eng::PlayerPrefs;

namespace flowtest {
namespace {

class MenuTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    eng::Engine::Get().NewScene("Menu", 1);
    canvas = Make("Canvas");
    for (int i = 0; i < 3; ++i) {
      pages.push_back(Make("Page" + std::to_string(i), canvas));
      pages.back()->SetActive(false);
    }
    stageMain = Make("StageMain", canvas);
    subA = Make("A", stageMain);
    subB = Make("B", stageMain);
    subB->SetActive(false);
    stageMain->SetActive(false);
    resume = Make("Resume", canvas);
    native = Make("Native", canvas);
    menu = canvas->AddComponent<MainMenu>();
    for (auto* p : pages) menu->Stages.emplace_back(p);
    menu->StageMain = stageMain;
    menu->devamBut = resume;
    menu->adNativePanel = native;
  }

  bool PageShown(int i) const { return pages[i]->activeSelf(); }

  eng::GameObject *canvas, *stageMain, *subA, *subB, *resume, *native;
  std::vector<eng::GameObject*> pages;
  MainMenu* menu;
};

TEST_F(MenuTest, FirstRunWritesTheDefaultsAndHidesResume) {
  Frames(1);
  EXPECT_EQ(PlayerPrefs::GetInt("Level1", -1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("Vbr"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("Vlm", -1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("Steer", -1), 0);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Sens"), 0.5f);
  const int expected = MainMenu::QualityForDevice(
      eng::SystemInfo::systemMemorySize() + eng::SystemInfo::graphicsMemorySize(), eng::SystemInfo::processorCount());
  EXPECT_EQ(PlayerPrefs::GetInt("Qlty", -1), expected);
  EXPECT_EQ(eng::QualitySettings::GetQualityLevel(), expected);
  EXPECT_FALSE(resume->activeSelf());
  EXPECT_EQ(eng::Time::timeScale, 1.f);
}

TEST_F(MenuTest, FirstRunKeepsAStoredQuality) {
  PlayerPrefs::SetInt("Qlty", 3);
  eng::QualitySettings::SetQualityLevel(1);
  Frames(1);
  EXPECT_EQ(PlayerPrefs::GetInt("Qlty"), 3);
  EXPECT_EQ(eng::QualitySettings::GetQualityLevel(), 1);  // not applied on a first run
}

TEST_F(MenuTest, StoreWithLevel1ButNoQualityIsNotAFirstRun) {
  PlayerPrefs::SetInt("Level1", 0);
  PlayerPrefs::SetInt("PlayedLastlevel", 2);
  eng::QualitySettings::SetQualityLevel(3);
  eng::Time::timeScale = 0.f;
  Frames(1);
  EXPECT_EQ(PlayerPrefs::Store().Keys(), (std::vector<std::string>{"Level1", "PlayedLastlevel"}));
  EXPECT_EQ(eng::QualitySettings::GetQualityLevel(), 0);  // the absent level reads 0 and is applied
  EXPECT_TRUE(resume->activeSelf());
  EXPECT_EQ(eng::Time::timeScale, 1.f);
}

// The last stage played may be one the command line started while still locked: Resume hides
// rather than lead into it.
TEST_F(MenuTest, ResumeOnlyForAnOpenLastStage) {
  struct Case {
    const char* what;
    int level3;  // "Level3", -1 absent
    int stage;
    bool resume;
  } cases[] = {{"open", 2, 2, true}, {"stage not yet open", 1, 2, false}, {"level not yet open", -1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("Level1", 2);
    PlayerPrefs::SetInt("PlayedLastlevel", 4);  // level 3
    PlayerPrefs::SetInt("Stage", c.stage);
    if (c.level3 >= 0) PlayerPrefs::SetInt("Level3", c.level3);
    resume->SetActive(true);
    menu->Start();
    EXPECT_EQ(resume->activeSelf(), c.resume);
  }
}

TEST_F(MenuTest, LaterRunsApplyTheStoredSound) {
  for (int vlm : {1, 0, 2}) {
    SCOPED_TRACE(vlm);
    PlayerPrefs::SetInt("Level1", 0);
    PlayerPrefs::SetInt("Vlm", vlm);
    eng::AudioListener::pause = vlm != 1;
    menu->Start();
    EXPECT_EQ(eng::AudioListener::pause, vlm == 1);  // only 1 mutes
  }
  eng::AudioListener::pause = false;
}

TEST(MainMenuQuality, ThresholdsOfSystemPlusGraphicsMemory) {
  struct Case {
    int memory, processors, level;
  } cases[] = {
      {8000, 1, 3}, {5001, 1, 3}, {5000, 8, 2}, {4001, 1, 2}, {4000, 1, 1}, {3001, 1, 1},
      {3000, 3, 1}, {1001, 4, 1}, {3000, 2, 0}, {1001, 2, 0}, {1000, 8, 0}, {0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MainMenu::QualityForDevice(c.memory, c.processors), c.level)
        << c.memory << " MB, " << c.processors << " processors";
}

TEST_F(MenuTest, NexStageWrapsBothWays) {
  menu->NexStage(1);
  EXPECT_EQ(menu->currentStage, 1);
  EXPECT_TRUE(PageShown(1));
  EXPECT_FALSE(PageShown(0));
  menu->NexStage(1);
  menu->NexStage(1);  // past the last page
  EXPECT_EQ(menu->currentStage, 0);
  EXPECT_TRUE(PageShown(0));
  EXPECT_FALSE(PageShown(2));
  menu->NexStage(-1);  // before the first
  EXPECT_EQ(menu->currentStage, 2);
  EXPECT_TRUE(PageShown(2));
  EXPECT_FALSE(PageShown(0));
  EXPECT_FALSE(PageShown(1));
}

TEST_F(MenuTest, NewGameShowsTheCurrentPageAndCloseStagesHidesAll) {
  native->SetActive(true);
  menu->currentStage = 1;
  menu->NewGame();
  EXPECT_TRUE(PageShown(1));
  EXPECT_TRUE(stageMain->activeSelf());
  EXPECT_FALSE(native->activeSelf());
  // The remote flag is off when never fetched.
  EXPECT_TRUE(eng::LogContains("remoteconfig ad_new_resume_game False"));
  menu->CloseStages();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(PageShown(i));
  EXPECT_FALSE(stageMain->activeSelf());
}

TEST_F(MenuTest, ChangeStageSwapsTheTwoSubPanels) {
  stageMain->SetActive(true);
  menu->ChangeStage();
  EXPECT_FALSE(subA->activeSelf());
  EXPECT_TRUE(subB->activeSelf());
  menu->ChangeStage();
  EXPECT_TRUE(subA->activeSelf());
  EXPECT_FALSE(subB->activeSelf());
  // With the stage root hidden the first panel is not active in the hierarchy: it gets shown.
  stageMain->SetActive(false);
  menu->ChangeStage();
  EXPECT_TRUE(subA->activeSelf());
  EXPECT_FALSE(subB->activeSelf());
}

// A developer shortcut: only with the developer keys on (--dev, the runner).
TEST_F(MenuTest, KeyXDeletesEveryPreferenceOnlyWithDeveloperKeys) {
  Frames(1);
  for (bool dev : {false, true}) {
    SCOPED_TRACE(dev ? "--dev" : "player");
    controls::SetDeveloperKeys(dev);
    PlayerPrefs::SetInt("Money", 50);
    PressKey(eng::Key::X);
    EXPECT_EQ(PlayerPrefs::Store().Keys().empty(), dev);
  }
  controls::SetDeveloperKeys(false);
}

// Stage 3 of level 2, against "Level2" holding 3, 2 or nothing.
TEST_F(MenuTest, StageButtonIsLiveOnlyWhenItsStageIsOpen) {
  struct Case {
    const char* name;
    int level2;  // -1: absent
    bool live;
  } cases[] = {{"holds 3", 3, true}, {"holds 5", 5, true}, {"holds 2", 2, false}, {"absent", -1, false}};
  pages[0]->SetActive(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("Level1", 0);
    if (c.level2 >= 0) PlayerPrefs::SetInt("Level2", c.level2);
    auto* level = Make("2", pages[0]);
    auto* button = Make("3", level);
    auto* image = button->AddComponent<eng::Image>();
    auto* lb = button->AddComponent<LevelButton>();
    Frames(1);
    EXPECT_EQ(lb->Level, 2);
    EXPECT_EQ(lb->Stage, 3);
    EXPECT_EQ(image->color.r, c.live ? 1.f : 0.5f);
    EXPECT_EQ(button->GetComponent<eng::Button>() != nullptr, c.live);
    eng::DestroyImmediate(level);
  }
}

TEST_F(MenuTest, LiveButtonStoresTheChoiceAndLoadsTheLevelThroughLoading) {
  PlayerPrefs::SetInt("Level1", 0);
  PlayerPrefs::SetInt("Level2", 1);
  pages[0]->SetActive(true);
  auto* level = Make("2", pages[0]);
  auto* button = Make("1", level);
  button->AddComponent<eng::Image>();
  button->AddComponent<LevelButton>();
  Frames(1);
  ASSERT_NE(button->GetComponent<eng::Button>(), nullptr);
  DuringFrame([&] { button->GetComponent<eng::Button>()->Press(); });
  EXPECT_EQ(PlayerPrefs::GetInt("LoadLevel"), 3);
  EXPECT_EQ(PlayerPrefs::GetInt("Stage"), 1);
  EXPECT_EQ(eng::Engine::Get().activeScene().name(), "Loading");
  ASSERT_TRUE(RunUntilScene(3));
  auto* ge = eng::FindObjectOfType<GameEngine>();
  ASSERT_NE(ge, nullptr);
  Frames(1);
  EXPECT_EQ(ge->Stage, 1);
  EXPECT_EQ(PlayerPrefs::GetInt("PlayedLastlevel"), 3);
}

TEST_F(MenuTest, ButtonWithNamesThatAreNotNumbersStaysInert) {
  PlayerPrefs::SetInt("Level1", 5);
  pages[0]->SetActive(true);
  auto* level = Make("1", pages[0]);
  auto* button = Make("Stage0", level);
  auto* image = button->AddComponent<eng::Image>();
  image->color = eng::Color::red();
  button->AddComponent<LevelButton>();
  Frames(1);
  EXPECT_EQ(button->GetComponent<eng::Button>(), nullptr);
  EXPECT_EQ(image->color.g, 0.f);  // left as the scene made it
  EXPECT_TRUE(eng::LogContains("LevelButton on \"Stage0\""));
}

TEST_F(MenuTest, ResumeReloadsTheLastLevelAndStage) {
  PlayerPrefs::SetInt("Level1", 1);
  PlayerPrefs::SetInt("PlayedLastlevel", 3);
  PlayerPrefs::SetInt("Stage", 1);
  PlayerPrefs::SetInt("LoadLevel", 1);
  Frames(1);
  DuringFrame([&] { menu->ResumeGame(); });
  EXPECT_EQ(PlayerPrefs::GetInt("LoadLevel"), 3);
  ASSERT_TRUE(RunUntilScene(3));
  Frames(1);
  auto* ge = eng::FindObjectOfType<GameEngine>();
  ASSERT_NE(ge, nullptr);
  EXPECT_EQ(ge->Stage, 1);
  EXPECT_FALSE(eng::GameObject::Find("Canvas/S0"));
  EXPECT_TRUE(eng::GameObject::Find("Canvas/S1"));
}


// ---- the game's own menu scene ------------------------------------------------------------------

}  // namespace
}  // namespace flowtest

namespace flowtest {
namespace {

// data/scenes/Menu.json as the player gets it: three pages of stage buttons for levels 1 to 3 that
// the page controls cycle through, and the start-up cards that must leave the menu usable.
class MenuSceneTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    eng::Resources::SetDataDir(FLOW_DATA_DIR);
    eng::Resources::ClearCache();
    eng::res::ReloadBuildTable();
    eng::ui::UISystem::Install();
  }
  void TearDown() override {
    FlowTest::TearDown();
    eng::Resources::SetDataDir(TestDataDir());
    eng::res::ReloadBuildTable();
  }
  static void LoadMenu() {
    ASSERT_TRUE(eng::Engine::Get().LoadScene("Menu"));
    Frames(3);
  }
  // By path from "Canvas", hidden objects too (the pages wait hidden).
  static eng::GameObject* At(const std::string& path) {
    eng::GameObject* canvas = eng::GameObject::Find("Canvas");
    eng::Transform* t = !canvas                              ? nullptr
                        : path == "Canvas"                   ? canvas->transform()
                        : path.rfind("Canvas/", 0) == 0 ? canvas->transform()->Find(path.substr(7))
                                                             : nullptr;
    EXPECT_TRUE(t) << path;
    return t ? t->gameObject() : nullptr;
  }
  static std::string Page(int p) { return "Canvas/StageMain/StagePages/Page" + std::to_string(p); }
  static bool Shown(const std::string& path) {
    eng::GameObject* g = At(path);
    return g && g->activeInHierarchy();
  }
};

TEST_F(MenuSceneTest, ThreePagesOfStageButtonsCycleAndEachButtonKnowsItsLevel) {
  PlayerPrefs::SetInt("Level1", 2);
  PlayerPrefs::SetInt("Level2", 0);
  PlayerPrefs::SetInt("Level3", 1);
  LoadMenu();
  ASSERT_TRUE(At("Canvas"));
  auto* menu = At("Canvas")->GetComponent<MainMenu>();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Stages.size(), 3u);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(menu->Stages[p].get(), At(Page(p))) << "page " << p;

  auto shownPage = [&] {
    int shown = -1, count = 0;
    for (int p = 0; p < 3; ++p)
      if (Shown(Page(p))) shown = p, ++count;
    return count == 1 ? shown : -count - 1;  // exactly one page at a time
  };
  ASSERT_TRUE(eng::ui::Tap(At("Canvas/NewGame")));
  Frames(1);
  // Next walks through the three pages and back to the first; a page's buttons set themselves up
  // when it is first shown.
  const int open[] = {2, 0, 1};  // the stored progress above, level by level
  for (int p : {0, 1, 2, 0}) {
    SCOPED_TRACE(testing::Message() << "page " << p);
    ASSERT_EQ(shownPage(), p);
    for (int s = 0; s < 3; ++s) {
      SCOPED_TRACE(testing::Message() << "level " << p + 1 << " stage " << s);
      eng::GameObject* b = At(Page(p) + "/" + std::to_string(p + 1) + "/" + std::to_string(s));
      ASSERT_TRUE(b);
      auto* lb = b->GetComponent<LevelButton>();
      ASSERT_NE(lb, nullptr);
      EXPECT_EQ(lb->Level, p + 1);
      EXPECT_EQ(lb->Stage, s);
      EXPECT_EQ(b->GetComponent<eng::Button>() != nullptr, s <= open[p]);
    }
    ASSERT_TRUE(eng::ui::Tap(At("Canvas/StageMain/StagePages/Next")));
    Frames(1);
  }
  EXPECT_EQ(shownPage(), 1);
  for (int want : {0, 2}) {
    ASSERT_TRUE(eng::ui::Tap(At("Canvas/StageMain/StagePages/Prev")));
    Frames(1);
    EXPECT_EQ(shownPage(), want);
  }

  ASSERT_TRUE(eng::ui::Tap(At(Page(2) + "/3/1")));
  EXPECT_EQ(PlayerPrefs::GetInt("LoadLevel"), 4);  // level 3's build index
  EXPECT_EQ(PlayerPrefs::GetInt("Stage"), 1);
}

// The cross-promotion card comes on the second start, the rating prompt on the third; on the
// sixth both are due and only the rating prompt shows (one card per start). None of them may keep
// a player from a stage.
TEST_F(MenuSceneTest, StartUpCardsLeaveTheButtonsAndTheStageSelectionFree) {
  struct Case {
    const char* what;
    int rater, inAd;  // stored before the start
    bool rate, promo;
  } cases[] = {{"second start", 1, 1, false, true}, {"third start", 2, 0, true, false}, {"sixth start", 2, 1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("Level1", 0);
    PlayerPrefs::SetInt("Rater", c.rater);
    PlayerPrefs::SetInt("InAd", c.inAd);
    LoadMenu();
    EXPECT_EQ(Shown("Canvas/RatePrompt/RatePanel"), c.rate);
    EXPECT_EQ(Shown("Canvas/CrossPromo/InAdPanel"), c.promo);
    EXPECT_TRUE(eng::ui::Tap(At("Canvas/NewGame")));
    Frames(1);
    EXPECT_TRUE(eng::ui::Tap(At(Page(0) + "/1/0")));
    EXPECT_EQ(PlayerPrefs::GetInt("LoadLevel"), 2);
    Frames(1);
  }
}


// ---- the options' labels and the safe area, at the screens players have -------------------------
namespace screens {

struct ScreenRect {
  float x0, y0, x1, y1;  // pixels, origin bottom-left
};
ScreenRect RectOf(eng::Transform* t) {
  auto* rt = dynamic_cast<eng::RectTransform*>(t);
  eng::Vec3 w[4];
  rt->GetWorldCorners(w);
  return {std::min(w[0].x, w[2].x), std::min(w[0].y, w[2].y), std::max(w[0].x, w[2].x), std::max(w[0].y, w[2].y)};
}
void Collect(eng::Transform* t, std::vector<eng::GameObject*>& out) {
  if (!t->gameObject()->activeInHierarchy()) return;
  out.push_back(t->gameObject());
  for (int i = 0; i < t->childCount(); ++i) Collect(t->GetChild(i), out);
}

}  // namespace screens

class ScreensTest : public MenuSceneTest {
 protected:
  void TearDown() override {
    eng::Screen::SetSafeInsets({});
    eng::Screen::SetSize(1280, 720);
    setenv("TRUCK_LANGUAGE", "English", 1);
    MenuSceneTest::TearDown();
  }
  // The menu with the options and their controls page open, every label translated and laid out.
  static void OpenOptionsAndControls() {
    PlayerPrefs::SetInt("Level1", 0);
    LoadMenu();
    At("Canvas")->GetComponent<MainMenu>()->OptionsToggle();
    Frames(2);
    eng::GameObject* page = At("Canvas/Options/OptionsExtras/Controls");
    ASSERT_TRUE(page);
    page->GetComponent<ControlsPage>()->Open();
    Frames(40);  // labels ask for their text within 0.5 s
    eng::ui::UISystem::Get()->LayoutAll();
  }
};

// A translated label overflows its box both ways, so a text wider than its box runs into its
// neighbours or off the panel: every label of the options and of the controls page fits its own box
// in all eight languages (canvas units, so this holds at every screen size).
TEST_F(ScreensTest, NoOptionsLabelIsWiderThanItsBoxInAnyLanguage) {
  for (const char* lang : {"Turkish", "English", "Portuguese", "Russian", "German", "French", "Italian", "Spanish"}) {
    SCOPED_TRACE(lang);
    setenv("TRUCK_LANGUAGE", lang, 1);
    OpenOptionsAndControls();
    std::vector<eng::GameObject*> all;
    screens::Collect(At("Canvas/Options")->transform(), all);
    int labels = 0;
    for (eng::GameObject* g : all) {
      auto* text = g->GetComponent<eng::Text>();
      if (!text || text->text.empty()) continue;
      auto* rt = dynamic_cast<eng::RectTransform*>(g->transform());
      ++labels;
      EXPECT_LE(text->preferredWidth(), rt->rect().width + 1.f) << g->name << " \"" << text->text << "\"";
    }
    EXPECT_GT(labels, 40) << "the rows of the controls page are there";
  }
}

// Every control of the menu, the options and the controls page lies on the screen, clear of a
// phone's unsafe margins, from 4:3 to 21:9.
TEST_F(ScreensTest, EveryMenuControlIsInsideTheSafeRect) {
  // The 4:3 and 16:9 screens with no margins, the 21:9 phone with a notch and a gesture bar.
  struct Case {
    int w, h;
    eng::Screen::Insets insets;
  } cases[] = {{800, 600, {}}, {1280, 720, {}}, {2400, 1080, {90, 30, 90, 50}}};
  for (const Case& c : cases) {
    const int w = c.w, h = c.h;
    const eng::Screen::Insets insets = c.insets;
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    eng::Screen::SetSize(w, h);
    eng::Screen::SetSafeInsets(insets);
    for (bool withOptions : {false, true}) {
      if (withOptions) OpenOptionsAndControls();
      else {
        PlayerPrefs::SetInt("Level1", 0);
        LoadMenu();
        Frames(2);
        eng::ui::UISystem::Get()->LayoutAll();
      }
      std::vector<eng::GameObject*> all;
      screens::Collect(At("Canvas")->transform(), all);
      int controls = 0;
      for (eng::GameObject* g : all) {
        auto* s = g->GetComponent<eng::Selectable>();
        if (!s || !s->IsInteractable()) continue;
        ++controls;
        const screens::ScreenRect r = screens::RectOf(g->transform());
        EXPECT_GE(r.x0, insets.left - 0.5f) << g->name;
        EXPECT_LE(r.x1, w - insets.right + 0.5f) << g->name;
        EXPECT_GE(r.y0, insets.bottom - 0.5f) << g->name;
        EXPECT_LE(r.y1, h - insets.top + 0.5f) << g->name;
      }
      EXPECT_GE(controls, withOptions ? 30 : 3);
    }
  }
}

}  // namespace
}  // namespace flowtest
