// Signs with moving markers: a sign wakes when its foot is about to be drawn, releases a marker
// every 2 s while seen, and each marker glides along the route in 5 s, facing its way, removed at
// 97 % of the way.
#include <algorithm>
#include <cmath>

#include "ExtrasFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/res/SceneFile.h"
#include "game/common/PathPoint.h"
#include "game/signs/Tabela.h"
#include "game/signs/TabelaFoot.h"
#include "game/signs/TabelaObj.h"

using namespace eng;

namespace {

// A camera looking at the sign's foot (switched off to look away), and a route with a bend so the
// direction of travel changes on the way.
constexpr const char* kScene = R"({"name": "SignTest", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -12], "components": [{"type": "Camera"}]},
  {"name": "Sign", "position": [0, 0, 0], "components": [
     {"type": "Tabela", "Path": ["Route/P0", "Route/P1", "Route/P2", "Route/P3"], "TabelaObjer": "Marker"}],
   "children": [
     {"name": "Foot", "components": [{"type": "MeshFilter", "mesh": "builtin:cube"},
                                      {"type": "MeshRenderer"}, {"type": "TabelaFoot"}]}]},
  {"name": "Route", "position": [100, 0, 0], "children": [
     {"name": "P0", "position": [0, 0, 0]}, {"name": "P1", "position": [10, 0, 0]},
     {"name": "P2", "position": [10, 0, 10]}, {"name": "P3", "position": [20, 0, 10]}]},
  {"name": "Marker", "active": false, "components": [{"type": "TabelaObj"}]}]})";

class Signs : public extrastest::ExtrasTest {
 protected:
  void SetUp() override {
    ExtrasTest::SetUp();
    RenderSystem::Install();
    std::vector<std::string> errors;
    ASSERT_TRUE(res::LoadSceneFromText(kScene, "SignTest.json", errors)) << (errors.empty() ? "" : errors[0]);
    sign = GameObject::Find("Sign")->GetComponent<Tabela>();
    cam = GameObject::Find("Main Camera")->GetComponent<Camera>();
    ASSERT_NE(sign, nullptr);
    Look(false);
    Frames(1);  // everything has started, nothing seen yet
  }
  void Look(bool on) { cam->SetEnabled(on); }
  static std::vector<TabelaObj*> Markers() { return FindObjectsOfType<TabelaObj>(); }

  Tabela* sign = nullptr;
  Camera* cam = nullptr;
};

TEST_F(Signs, NeverSeenReleasesNothing) {
  Seconds(10);
  EXPECT_TRUE(Markers().empty());
  EXPECT_FALSE(sign->work);
}

TEST_F(Signs, FootDrawnInOneFrameReleasesExactlyOneMarkerInTheNextFrame) {
  Look(true);
  Frames(1);  // drawn at the end of this frame
  Look(false);
  EXPECT_TRUE(sign->work);
  EXPECT_TRUE(Markers().empty()) << "nothing in the frame it was drawn";
  Frames(1);
  auto m = Markers();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]->myt.get(), sign);
  EXPECT_EQ(m[0]->gameObject()->name, "Marker(Clone)");
  EXPECT_FALSE(sign->work);
  EXPECT_FLOAT_EQ(sign->timer, 2.f);
  Seconds(3);
  EXPECT_EQ(Markers().size(), 1u) << "no second marker without being seen again";
}

TEST_F(Signs, CountdownSleepsUntilSeenAgainThenRunsTwoSeconds) {
  Look(true);
  Frames(1);
  Look(false);
  Frames(1);  // first marker out, timer 2, asleep
  Seconds(8);  // long out of view; the first marker is gone by now
  EXPECT_TRUE(Markers().empty());
  EXPECT_FLOAT_EQ(sign->timer, 2.f) << "the countdown stands still while the sign sleeps";
  Look(true);
  Frames(1);
  Look(false);  // seen once: the countdown now runs even out of view
  Seconds(1.9f);
  EXPECT_TRUE(Markers().empty()) << "not at once";
  Seconds(0.2f);
  EXPECT_EQ(Markers().size(), 1u);
}

TEST_F(Signs, InViewReleasesAMarkerEveryTwoSeconds) {
  Look(true);
  Frames(2);
  EXPECT_EQ(Markers().size(), 1u);
  Seconds(1.9f);
  EXPECT_EQ(Markers().size(), 1u);
  Seconds(0.2f);
  EXPECT_EQ(Markers().size(), 2u);
  Seconds(2.f);
  EXPECT_EQ(Markers().size(), 3u);
}

TEST_F(Signs, MarkerGlidesAlongTheRouteFacingItsWayAndGoesAt97Percent) {
  Look(true);
  Frames(2);
  Look(false);
  auto m = Markers();
  ASSERT_EQ(m.size(), 1u);
  Ref<TabelaObj> marker = m[0];
  int frames = 0;
  float lastPercent = 0.f;
  while (marker && frames < 400) {
    Frames(1);
    ++frames;
    if (!marker) break;
    const float p = marker->percent;
    const Transform* t = marker->transform();
    const Vec3 want = game::PathPoint(sign->Path, p);
    ASSERT_LT((t->position() - want).magnitude(), 1e-3f) << "frame " << frames;
    const Vec3 ahead = (game::PathPoint(sign->Path, p + 0.01f) - want).normalized();
    ASSERT_GT(Vec3::Dot(t->forward(), ahead), 0.999f) << "frame " << frames;
    lastPercent = p;
  }
  EXPECT_FALSE(marker) << "removed";
  // Alive while below 0.97 and for the one frame that reaches it: 0.97 x 5 s at 60 frames a second.
  EXPECT_NEAR(frames, 292, 2);
  EXPECT_GE(lastPercent, 0.97f - 1e-4f);
  EXPECT_LT(lastPercent, 0.97f + 1.f / 300 + 1e-4f);
  const Vec3 end = sign->Path.back()->position();
  EXPECT_GT((game::PathPoint(sign->Path, lastPercent) - end).magnitude(), 0.1f) << "never at the last point";
}

TEST_F(Signs, PausedMarkersAndCountdownStandStill) {
  Look(true);
  Frames(2);
  Seconds(1.f);  // one marker a second on its way, countdown at about 1 s
  Look(false);
  auto m = Markers();
  ASSERT_EQ(m.size(), 1u);
  const float percent = m[0]->percent;
  const Vec3 pos = m[0]->transform()->position();
  const float timer = sign->timer;
  Time::timeScale = 0.f;
  Seconds(5);
  EXPECT_FLOAT_EQ(m[0]->percent, percent);
  EXPECT_LT((m[0]->transform()->position() - pos).magnitude(), 1e-5f);
  EXPECT_FLOAT_EQ(sign->timer, timer);
  EXPECT_EQ(Markers().size(), 1u);
  Time::timeScale = 1.f;
  Seconds(1.2f);
  EXPECT_EQ(Markers().size(), 2u) << "the countdown goes on where it stood";
}

// Markers that reached the end are sent again: each starts at the route's beginning, follows the
// sign that sent it, and the stream keeps its count (every two seconds, 5 s on the route).
TEST_F(Signs, MarkersSentAgainStartAtTheBeginningOfTheRoute) {
  Look(true);
  Frames(2);
  Seconds(11.f);  // six markers sent, the last two out now; the first three went and came back
  Look(false);
  auto m = Markers();
  ASSERT_EQ(m.size(), 2u);
  std::vector<float> percents;
  for (TabelaObj* o : m) {
    EXPECT_EQ(o->myt.get(), sign);
    EXPECT_EQ(o->gameObject()->name, "Marker(Clone)");
    EXPECT_LT((o->transform()->position() - game::PathPoint(sign->Path, o->percent)).magnitude(), 1e-3f);
    percents.push_back(o->percent);
  }
  std::sort(percents.begin(), percents.end());
  // Sent about 1 s and 3 s ago (a countdown's frame apart from two seconds): a fifth and three
  // fifths of the way.
  EXPECT_NEAR(percents[0], 0.2f, 0.05f);
  EXPECT_NEAR(percents[1] - percents[0], 0.4f, 0.02f);
}

TEST_F(Signs, FootFindsTheSignOnItsParent) {
  auto* foot = GameObject::Find("Sign/Foot")->GetComponent<TabelaFoot>();
  EXPECT_EQ(foot->tt.get(), sign);
}

}  // namespace
