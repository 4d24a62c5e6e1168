// The tree search: markers in reach, their self-removal, pressing one, the drive-away close and
// the button while hooked.
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIControl.h"
#include "game/camera/Camer.h"
#include "game/camera/IKControl.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/vehicle/buttondikkat.h"
#include "game/winch/Hooker.h"
#include "game/winch/Targetter.h"
#include "game/winch/TreeHookFinder.h"
#include "tests/game/around/AroundFixture.h"

using namespace eng;
using aroundtest::AroundTest;

namespace {

// Drives the search through the finder's button or the F key and reads the outcome from three
// places: the finder's flags, the rig's target and the markers under the points container. Button
// calls take effect at once, so those are checked before any frame runs; removal of markers needs
// frames, so it is checked after a Step.
class SearchTest : public AroundTest {
 protected:
  TreeHookFinder* finder() { return Comp<TreeHookFinder>("Canvas"); }
  Camer* rig() { return Comp<Camer>("Canvas"); }
  Transform* points() { return finder()->TreePoints.get(); }
  // Rebuilt from the container's children on each call, because markers vanish as frames pass.
  // Fetch the list again after a Step instead of keeping pointers to markers that may be gone.
  // Children without a Targetter are skipped.
  std::vector<Targetter*> markers() {
    std::vector<Targetter*> out;
    for (Transform* c : points()->children())
      if (auto* t = c->gameObject()->GetComponent<Targetter>()) out.push_back(t);
    return out;
  }
};

TEST_F(SearchTest, TreesInReachGetMarkersAndThoseBeyond20mRemoveThemselves) {
  Load();
  GameObject* near = AddTree({0, 0, 12}, "Near");     // 10 m from the hook point
  AddTree({0, 0, 24}, "Far");                          // 22 m: marked, then gone
  AddTree({0, 0, 30}, "OutOfReach");                   // 28 m
  AddTree({0, 0, -10}, "Behind");                      // outside the cone
  AddTree({9.5f, 0, 4.5f}, "Wide");                    // 78 degrees off the hook's forward
  finder()->TreeSearchButton();
  EXPECT_TRUE(finder()->Searching);
  EXPECT_EQ(rig()->Target.get(), rig()->HeadSearch.get());
  // The search view is not recorded in lastState, which still holds the chase view (0) to return
  // to.
  EXPECT_EQ(rig()->lastState, 0);
  // Counts the trees added above, in reach or not. The level's RigidTree has the same tag but is
  // inactive, so it does not make a sixth.
  EXPECT_EQ(finder()->Trees.size(), 5u);
  // Near (10 m) and Far (22 m) get markers. Behind is 12 m from the hook point and Wide about 9.8
  // m, so direction alone rules them out.
  ASSERT_EQ(markers().size(), 2u);
  for (Targetter* m : markers()) {
    EXPECT_TRUE(m->gameObject()->activeSelf());
    EXPECT_TRUE(m->gameObject()->GetComponent<buttondikkat>()) << "markers pulse";
  }
  Step(1);
  auto left = markers();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->WorldObject.get(), near);
  // It sits over its tree: viewport position across the canvas, relative to the canvas centre
  // (taken in Update, so from where the camera was at the end of the previous frame).
  const Vec3 vp = Camera::main()->WorldToViewportPoint(near->transform()->position());
  Step(1);
  const Rect canvas = static_cast<RectTransform*>(Obj("Canvas")->transform())->rect();
  const Vec2 at = static_cast<RectTransform*>(left[0]->transform())->anchoredPosition;
  // The anchored position counts from the canvas centre: a viewport x of 0.5 gives 0, and 0.75
  // gives a quarter of the canvas width.
  EXPECT_NEAR(at.x, vp.x * canvas.width - canvas.width / 2, 0.5f);
  EXPECT_NEAR(at.y, vp.y * canvas.height - canvas.height / 2, 0.5f);
}

TEST_F(SearchTest, PressingAMarkerHooksItsTreeAndTheMarkersGoOneAFrame) {
  Load();
  AddTree({0, 0, 12}, "A");
  AddTree({-2, 0, 14}, "B");
  AddTree({2, 0, 15}, "C");
  finder()->TreeSearchButton();
  Step(2);
  ASSERT_EQ(markers().size(), 3u);
  // Goes through the marker's Button, whose onClick calls Connect on its Targetter. The hand,
  // container and camera checks below run before the next frame, so the tap itself must cause
  // those changes; the hook is checked only after 0.3 s.
  ASSERT_TRUE(ui::Tap(markers()[1]->gameObject()));
  auto* ik = Comp<IKControl>("Driver");
  EXPECT_EQ(ik->Target.get(), ik->Crank.get());
  EXPECT_FALSE(points()->gameObject()->activeSelf());
  EXPECT_EQ(rig()->Target.get(), rig()->CamSol.get());
  Seconds(0.3f);
  EXPECT_TRUE(Comp<Hooker>("Canvas")->Connected);
  EXPECT_FALSE(Obj("B")) << "the pressed tree was swapped";
  EXPECT_TRUE(Obj("A") && Obj("C"));
  // One marker a frame, then the container shows again.
  size_t n = markers().size();
  int frames = 0;
  // The limit of 10 frames ends the loop even if clean stays set; the checks after it then decide.
  while (finder()->clean && frames < 10) {
    Step(1);
    ++frames;
    // With n = 3, two markers left passes (2 + 1 >= 3) and one left fails.
    EXPECT_GE(markers().size() + 1, n) << "never more than one a frame";
    n = markers().size();
  }
  EXPECT_EQ(markers().size(), 0u);
  EXPECT_TRUE(points()->gameObject()->activeSelf());
}

TEST_F(SearchTest, DrivingAwayClosesTheSearchAfterOneSecond) {
  // Closing needs both gas and speed: 5 with gas closes, 2 with gas does not, and coasting at 20
  // without gas does not either.
  struct Case {
    float gas, speed;
    bool closes;
  } cases[] = {{1.f, 5.f, true}, {1.f, 2.f, false}, {0.f, 20.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gas " << c.gas << " speed " << c.speed);
    Load();
    AddTree({0, 0, 12});
    auto* car = Comp<TRK_CarControllerV3>("Truck");
    // The key opens it, as the button does.
    Input::InjectKey(Key::F, true);
    Step(1, 0.25f);
    Input::InjectKey(Key::F, false);
    ASSERT_TRUE(finder()->Searching);
    car->gasInput = c.gas;
    car->speed = c.speed;
    // 0.25 is exact in binary, so four frames add up to exactly 1 s and the fifth is the first to
    // pass it.
    Step(4, 0.25f);  // exactly 1 s: not yet
    EXPECT_TRUE(finder()->Searching);
    Step(1, 0.25f);
    EXPECT_EQ(!finder()->Searching, c.closes);
    if (c.closes) {
      EXPECT_EQ(rig()->Target.get(), rig()->CamSol.get()) << "the camera is back in the chase view";
      EXPECT_TRUE(finder()->clean);
      EXPECT_GT(finder()->timer, 1.f) << "the timer is only reset by a new search";
    }
  }
}

TEST_F(SearchTest, PressWhileHookedOnlyUnhooks) {
  Load();
  AddTree({0, 0, 12});
  AddTree({1, 0, 10}, "Other");
  finder()->TreeSearchButton();
  Step(1);
  // Calls directly what the marker's button would call.
  markers()[0]->Connect();
  Seconds(0.5f);
  auto* hooker = Comp<Hooker>("Canvas");
  ASSERT_TRUE(hooker->Connected);
  Step(3);  // markers cleaned
  auto* ik = Comp<IKControl>("Driver");
  finder()->TreeSearchButton();
  EXPECT_FALSE(hooker->Connected);
  EXPECT_FALSE(finder()->Searching);
  EXPECT_EQ(ik->Target.get(), ik->rightHandObj.get());
  EXPECT_NE(rig()->Target.get(), rig()->HeadSearch.get()) << "no search view in the same press";
  Step(1);
  EXPECT_EQ(markers().size(), 0u);
  // The next press opens a search.
  finder()->TreeSearchButton();
  EXPECT_TRUE(finder()->Searching);
  EXPECT_EQ(rig()->Target.get(), rig()->HeadSearch.get());
}

TEST_F(SearchTest, SecondPressClosesTheSearchBackToTheEarlierMode) {
  Load();
  AddTree({0, 0, 12});
  // Starts from the close view, so that the return to CamTop can't be mistaken for a fixed return
  // to the chase view.
  rig()->ActiveSelector(1);
  finder()->TreeSearchButton();
  Step(1);
  finder()->TreeSearchButton();
  EXPECT_FALSE(finder()->Searching);
  EXPECT_EQ(rig()->Target.get(), rig()->CamTop.get());
  Step(3);
  EXPECT_EQ(markers().size(), 0u);
}

}  // namespace
