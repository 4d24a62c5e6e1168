// The rating package (its star window by open count, "Later", rated for good) and store links
// (identifier form, settings, nothing opened without a well-formed id; never a real browser).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/services/Rating.h"
#include "engine/services/StoreLinks.h"
#include "engine/ui/UI.h"

using namespace eng;
using namespace eng::services;

namespace {

// Simulates successive starts of the game to check when the rating window appears, and records
// store links instead of opening them. Each Open builds a new prompt for an open count, while the
// preferences opened in SetUp stay in place, so an answer given in one start governs the later
// ones. Taps on named window objects drive the prompt, and the fixture's opener collects the URLs.
// Store settings and the opener are process-wide, so SetUp sets them and TearDown replaces them.
// Other tests check id validation and settings parsing directly.
constexpr const char* kGame = "com.ridgeworks.mudtrucks";
constexpr const char* kSister = "com.ridgeworks.snowplough";

class RatingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Input::Reset();
    SetLogEcho(false);
    PlayerPrefs::Open(":memory:");
    UISystem::Install().readInput = false;
    TakeLogLines();
    StoreSettings::Set({kGame, kSister});
    StoreLinks::SetOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    Engine::Reset();
    // Replaces the opener that holds a pointer to this fixture before the fixture goes away. From
    // then on a link opened by code outside these tests counts as a test failure.
    StoreLinks::SetOpener([](const std::string& url) {
      ADD_FAILURE() << "store link opened outside a test: " << url;
      return false;
    });
    StoreSettings::Reload();
  }
  // One start of the game: a scene with the package, initialised with the open count.
  RatingPrompt* Open(int count) {
    // A frame runs between destroying the previous host and creating the next, so two simulated
    // starts never share one. The prompt returned by the earlier call must not be used after this.
    if (host) {
      Destroy(host);
      Engine::Get().Frame(1.f / 60);
    }
    host = GameObject::Create("Rating");
    auto* p = host->AddComponent<RatingPrompt>();
    // Both values are set before Init, which receives the open count and has to find them in
    // place.
    p->reminderThreshold = 3;
    p->laterOpens = 2;
    p->Init(count);
    Engine::Get().Frame(1.f / 60);
    return p;
  }
  static bool HasLine(const std::string& line) {
    // Taking the lines empties the log, so a later call sees only what was written since.
    for (auto& l : TakeLogLines())
      if (l.find(line) != std::string::npos) return true;
    return false;
  }
  // Null until the first Open. The test framework builds a new fixture for each test, so this and
  // the recorded URLs start over.
  GameObject* host = nullptr;
  std::vector<std::string> opened;
};

TEST_F(RatingTest, WindowFromTheThresholdUntilRated) {
  std::vector<int> shownAt;
  // Nobody taps anything here, and a window left unanswered is no answer: it returns at opens 4
  // and 5.
  for (int count = 1; count <= 5; ++count)
    if (Open(count)->starsShown()) shownAt.push_back(count);
  EXPECT_EQ(shownAt, (std::vector<int>{3, 4, 5}));
  EXPECT_TRUE(opened.empty());
}

TEST_F(RatingTest, HighRatingOpensTheStorePageAndNeverAsksAgain) {
  RatingPrompt* p = Open(3);
  ASSERT_TRUE(p->starsShown());
  ASSERT_TRUE(ui::Tap(GameObject::Find("RatingWindow/Stars/Card/Star5")));
  EXPECT_FALSE(p->starsShown());
  EXPECT_FALSE(p->thanksShown());
  EXPECT_EQ(opened, std::vector<std::string>{StoreLinks::PageUrl(kGame)});
  // The stored value is the number of stars given. Any later count, even 300, finds it and stays
  // quiet.
  EXPECT_EQ(PlayerPrefs::GetInt("rating.rated"), 5);
  for (int count : {4, 9, 300}) EXPECT_FALSE(Open(count)->starsShown()) << count;
}

TEST_F(RatingTest, LowRatingThanksWithoutTheStoreAndNeverAsksAgain) {
  RatingPrompt* p = Open(3);
  ASSERT_TRUE(ui::Tap(GameObject::Find("RatingWindow/Stars/Card/Star2")));
  EXPECT_TRUE(p->thanksShown());
  EXPECT_TRUE(opened.empty());
  // Closing the thanks card only hides it; the rating was given by the star tap, so open 4 stays
  // quiet too.
  ASSERT_TRUE(ui::Tap(GameObject::Find("RatingWindow/Thanks/Card/Close")));
  EXPECT_FALSE(p->thanksShown());
  EXPECT_FALSE(Open(4)->starsShown());
}

TEST_F(RatingTest, LaterAsksAgainAfterItsOpensAndKeepsToItsOwnKeys) {
  ASSERT_TRUE(Open(3)->starsShown());
  ASSERT_TRUE(ui::Tap(GameObject::Find("RatingWindow/Stars/Card/Later")));
  // Later at open 3 with laterOpens 2 gives 3 + 2 = 5: open 4 is still too early, open 5 asks
  // again.
  EXPECT_TRUE(HasLine("rating later until 5"));
  EXPECT_FALSE(Open(4)->starsShown());
  EXPECT_TRUE(Open(5)->starsShown());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  for (const std::string& k : PlayerPrefs::Store().Keys()) EXPECT_EQ(k.rfind("rating.", 0), 0u) << k;
}

TEST_F(RatingTest, BelowTheThresholdNoWindowIsEvenBuilt) {
  RatingPrompt* p = Open(2);
  // The window is absent, not merely hidden, so starsShown() has to cope with a null window: the
  // threshold test calls it at this same count.
  EXPECT_EQ(p->window(), nullptr);
  EXPECT_EQ(GameObject::Find("RatingWindow"), nullptr);
}

// ---- store links ------------------------------------------------------------------------------

TEST(StoreLinkIds, OnlyPackageNamesPass) {
  // These pin the accepted form: two or more parts split by dots, either letter case, and digits
  // or underscores after a part's first letter.
  for (const char* ok : {"com.ridgeworks.mudtrucks", "a.b", "Com.Studio_2.game9", "x.y.z.w"})
    EXPECT_TRUE(StoreLinks::IsValidAppId(ok)) << ok;
  // 4 + 147 = 151 characters, one over the longest id accepted below.
  const std::string tooLong = "com." + std::string(147, 'a');
  // The string with an embedded NUL is built with an explicit length of 7, so the check must read
  // past the NUL instead of stopping at it.
  for (const std::string& bad :
       {std::string(""), std::string("mudtrucks"), std::string("com."), std::string(".com.x"),
        std::string("com..x"), std::string("1com.x"), std::string("com.1x"), std::string("com._x"),
        std::string("com.x/../y"), std::string("https://evil.example/x"), std::string("com.x&id=y"),
        std::string("com.x y"), std::string("com.x\n"), std::string("com.x;rm"), std::string("com.x\0y", 7),
        std::string("com.\xC3\xA9x"), tooLong}) {
    EXPECT_FALSE(StoreLinks::IsValidAppId(bad)) << bad;
    // PageUrl applies the check itself, so a caller that skips IsValidAppId still gets no link.
    EXPECT_EQ(StoreLinks::PageUrl(bad), "") << bad;
  }
  EXPECT_TRUE(StoreLinks::IsValidAppId("com." + std::string(146, 'a')));  // 150 characters
  EXPECT_EQ(StoreLinks::PageUrl("com.ridgeworks.mudtrucks"),
            "https://play.google.com/store/apps/details?id=com.ridgeworks.mudtrucks");
}

TEST_F(RatingTest, StoreLinkRefusesAMissingOrMalformedIdAndOpensNothing) {
  struct Case {
    StoreSettings settings;
    StoreApp app;
    const char* log;
  };
  // A missing id and a malformed one are logged differently. In the last row only the sister id is
  // bad, so each link must check the id it uses.
  const Case cases[] = {
      {{"", kSister}, StoreApp::ThisGame, "store.game_id is not set"},
      {{"com.x&id=evil.app", kSister}, StoreApp::ThisGame, "store.game_id is not an application id"},
      {{kGame, "https://evil.example"}, StoreApp::SisterGame, "store.sister_id is not an application id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    StoreSettings::Set(c.settings);
    // Drops earlier lines so that a match can come only from this case.
    TakeLogLines();
    EXPECT_FALSE(StoreLinks::Open(c.app));
    EXPECT_TRUE(HasLine(c.log));
  }
  EXPECT_TRUE(opened.empty());
  StoreSettings::Set({kGame, kSister});
  EXPECT_TRUE(StoreLinks::Open(StoreApp::SisterGame));
  EXPECT_TRUE(StoreLinks::Open(StoreApp::ThisGame));
  EXPECT_EQ(opened, (std::vector<std::string>{StoreLinks::PageUrl(kSister), StoreLinks::PageUrl(kGame)}));
  StoreLinks::SetOpener([](const std::string&) { return false; });
  EXPECT_FALSE(StoreLinks::Open(StoreApp::ThisGame)) << "an opener that fails is reported";
}

TEST(StoreSettingsParse, FileThenEnvironment) {
  const std::string file = R"({"store": {"game_id": "com.file.game", "sister_id": 12}})";
  auto none = [](const char*) -> const char* { return nullptr; };
  StoreSettings s = StoreSettings::Parse(file, none);
  EXPECT_EQ(s.gameId, "com.file.game");
  EXPECT_EQ(s.sisterId, "") << "a non-string is ignored";
  auto env = [](const char* n) -> const char* {
    return std::string(n) == "TRUCK_STORE_SISTER_ID" ? "com.env.sister" : nullptr;
  };
  // The environment answers for one name only, so sources are merged field by field: the game id
  // still comes from the file.
  s = StoreSettings::Parse(file, env);
  EXPECT_EQ(s.gameId, "com.file.game");
  EXPECT_EQ(s.sisterId, "com.env.sister");
  EXPECT_EQ(StoreSettings::Parse("not json", none).gameId, "");
}

}  // namespace
