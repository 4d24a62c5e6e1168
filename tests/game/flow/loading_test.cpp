// The loading scene: reads "LoadLevel", loads that build index asynchronously, fills its bar.
#include "tests/game/flow/FlowFixture.h"

#include "engine/ui/Graphic.h"
#include "game/flow/Loading.h"

namespace PlayerPrefs = eng::PlayerPrefs;

namespace flowtest {
namespace {

using LoadingTest = FlowTest;

TEST_F(LoadingTest, LoadsTheStoredIndexAndShowsProgressEachFrame) {
  PlayerPrefs::SetInt("LoadLevel", 2);
  ASSERT_TRUE(eng::Engine::Get().LoadScene("Loading"));
  std::vector<float> fills;
  // The cap of 60 frames turns a load that never finishes into a failed assert instead of a hang.
  // Each pass samples the bar before running a frame, so fills[0] is the bar before the first of
  // these frames and fills[1] the bar after it.
  for (int i = 0; i < 60 && SceneIndex() != 2; ++i) {
    auto* bar = eng::GameObject::Find("Canvas/Bar");
    ASSERT_NE(bar, nullptr);
    fills.push_back(bar->GetComponent<eng::Image>()->fillAmount);
    eng::Engine::Get().Frame(1.f / 60);
  }
  ASSERT_EQ(SceneIndex(), 2);
  ASSERT_GE(fills.size(), 3u);  // a few frames of building, seen on the bar
  EXPECT_EQ(fills[1], 0.f) << "the first frame shows the progress reported right after the start";
  // Starts at 2 so that the first comparison is against fills[1]; fills[0] is left out of the
  // ordering.
  for (size_t i = 2; i < fills.size(); ++i) EXPECT_GE(fills[i], fills[i - 1]);
  EXPECT_GT(fills.back(), 0.f);
  // The last sample precedes the frame that switched to scene 2, so the bar is still short of
  // full.
  EXPECT_LT(fills.back(), 1.f);
  EXPECT_TRUE(eng::LogContains("LEVEL: 2"));
}

TEST_F(LoadingTest, AbsentTargetLoadsTheBootScene) {
  ASSERT_TRUE(eng::Engine::Get().LoadScene("Loading"));
  EXPECT_TRUE(RunUntilScene(0));
  EXPECT_TRUE(eng::LogContains("LEVEL: 0"));
}

TEST_F(LoadingTest, CompletesFromAPausedGame) {
  PlayerPrefs::SetInt("LoadLevel", 1);
  // With scaled time stopped, loading must advance without it.
  eng::Time::timeScale = 0.f;
  ASSERT_TRUE(eng::Engine::Get().LoadScene("Loading"));
  EXPECT_TRUE(RunUntilScene(1));
}

TEST_F(LoadingTest, UnknownTargetIsLoggedAndGoesBackToTheMenu) {
  PlayerPrefs::SetInt("LoadLevel", 42);
  ASSERT_TRUE(eng::Engine::Get().LoadScene("Loading"));
  EXPECT_TRUE(RunUntilScene(1));
  EXPECT_TRUE(eng::LogContains("Loading: build.json has no scene with build index 42; back to the menu"));
}

}  // namespace
}  // namespace flowtest
