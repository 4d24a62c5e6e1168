// Menu extras: the rating prompt, the open counter with the rating package, the cross-promotion
// panel, the impact sounds and the small UI effects.
#include <algorithm>
#include <cmath>
#include <set>

#include "ExtrasFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collision.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Rating.h"
#include "engine/ui/Canvas.h"
#include "game/extras/GameManager.h"
#include "game/extras/InAd.h"
#include "game/extras/MenuCards.h"
#include "game/extras/MenuShaker.h"
#include "game/extras/RateScript.h"
#include "game/extras/Scaler.h"
#include "game/extras/SoundPlayer.h"
#include "game/vehicle/UIFan.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/common/TRK_Settings.h"

using namespace eng;
using extrastest::ExtrasTest;

namespace {

// One start of a scene holding component T with a hidden panel: the component starts, the caller
// looks, then the scene goes away.
template <class T> struct OneStart {
  GameObject* host = nullptr;
  GameObject* panel = nullptr;
  T* comp = nullptr;
  bool shown() const { return panel->activeSelf(); }
};
// The member pointer names the component's panel field, so one helper serves both RateScript and
// InAd. The field is filled before the frame runs, because the component starts inside that frame
// and needs its panel by then.
template <class T> OneStart<T> Begin(Ref<GameObject> T::*panelField) {
  OneStart<T> s;
  s.panel = GameObject::Create("Panel");
  s.panel->SetActive(false);
  GameObject* host = GameObject::Create("Extras");
  s.host = host;
  s.comp = host->AddComponent<T>();
  s.comp->*panelField = s.panel;
  Engine::Get().Frame(1.f / 60);
  return s;
}
// The panel is not a child of the host, so both are destroyed separately. The extra frame
// completes the removal before the next start; only the stored preferences carry over, and they
// are what the start counters rely on.
template <class T> void End(OneStart<T>& s) {
  Destroy(s.host);
  Destroy(s.panel);
  Engine::Get().Frame(1.f / 60);
}

}  // namespace

// ---- rating prompt ----------------------------------------------------------------------------

TEST_F(ExtrasTest, RatingPromptEveryThirdStartUntilNeverOrRate) {
  struct Case {
    const char* action;             // sent to the prompt the first time it shows ("" = none)
    std::vector<int> shownAt;       // starts 1..10 on which the panel shows
    bool storeOpened;
  };
  // The stored count goes 1, 2 and then back to 0 as the panel shows, which gives starts 3, 6 and
  // 9; start 10 is only the first of the next round. "later" keeps that rhythm, while "never" and
  // "rate" end it after start 3.
  const Case cases[] = {
      {"", {3, 6, 9}, false},
      {"later", {3, 6, 9}, false},
      {"never", {3}, false},
      {"rate", {3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("action '") + c.action + "'");
    // Without a clean store, the "never" case would keep the prompt silent in the "rate" case
    // after it.
    PlayerPrefs::DeleteAll();
    opened_.clear();
    std::vector<int> shownAt;
    for (int start = 1; start <= 10; ++start) {
      auto s = Begin<RateScript>(&RateScript::rater);
      if (s.shown()) {
        shownAt.push_back(start);
        // The default of -1 tells a counter that was really written back to 0 from one that is
        // missing.
        EXPECT_EQ(PlayerPrefs::GetInt("Rater", -1), 0);
        // Only the first showing gets the action, so the showings at 6 and 9 in the "later" case
        // come from the counter alone.
        if (*c.action && shownAt.size() == 1) {
          s.host->SendMessage(c.action);
          EXPECT_FALSE(s.shown()) << "the action hides the prompt";
        }
      }
      End(s);
    }
    EXPECT_EQ(shownAt, c.shownAt);
    // Comparing the whole list also catches a second opening or a wrong page, not just a missing
    // one.
    EXPECT_EQ(opened_, c.storeOpened ? std::vector<std::string>{PageOf(extrastest::kGameId)}
                                     : std::vector<std::string>{});
  }
}

TEST_F(ExtrasTest, RatingPromptSilencedByThePresenceOfNeverrateWhateverItsValue) {
  // The stored 0 would read as "off" if the value mattered. With Rater at 2 this start would
  // otherwise be the third and show the prompt, so the hidden panel can only come from the key
  // being there.
  PlayerPrefs::SetInt("neverrate", 0);
  PlayerPrefs::SetInt("Rater", 2);
  auto s = Begin<RateScript>(&RateScript::rater);
  EXPECT_FALSE(s.shown());
  EXPECT_EQ(PlayerPrefs::GetInt("Rater"), 2) << "the start counter stands still too";
}

// ---- open counter and the rating package --------------------------------------------------------

TEST_F(ExtrasTest, OpenCounterCountsStartsAndHandsTheCountToTheRatingPackage) {
  PlayerPrefs::SetInt("gameOpenCounter", 1);  // opened once before
  std::vector<bool> windowAt;
  for (int start = 0; start < 4; ++start) {
    GameObject* go = GameObject::Create("GameManager");
    auto* package = go->AddComponent<RatingPrompt>();
    package->reminderThreshold = 4;
    go->AddComponent<GameManager>()->rateGame = package;
    Frames(1);
    // The window is recorded before Later is sent, so the entry for count 4 still reads true
    // although the window is then put off.
    windowAt.push_back(package->starsShown());
    if (start == 2) package->Later();
    Destroy(go);
    Frames(1);
  }
  // One stored opening plus four starts makes 5; putting the window off does not stop the count.
  EXPECT_EQ(PlayerPrefs::GetInt("gameOpenCounter"), 5);
  // Counts 2, 3, 4, 5: the window at 4 (the threshold); "Later" there puts it off past 5.
  EXPECT_EQ(windowAt, (std::vector<bool>{false, false, true, false}));
  // The package keeps its state under its own keys only.
  for (const std::string& k : PlayerPrefs::Store().Keys())
    EXPECT_TRUE(k == "gameOpenCounter" || k.rfind("rating.", 0) == 0) << k;
}

TEST_F(ExtrasTest, OpenCounterWithoutPackageStillCounts) {
  GameObject::Create("GameManager")->AddComponent<GameManager>();
  Frames(1);
  EXPECT_EQ(PlayerPrefs::GetInt("gameOpenCounter"), 1);
}

// ---- cross-promotion --------------------------------------------------------------------------

TEST_F(ExtrasTest, CrossPromotionOnEverySecondStartNeverTheFirst) {
  // The stored value alternates: a start that finds no 1 skips and writes 1, and a start that
  // finds 1 shows the panel and writes 0. From an empty store this gives skip, show, skip, show.
  std::vector<int> shownAt;
  for (int start = 1; start <= 6; ++start) {
    auto s = Begin<InAd>(&InAd::InAdOb);
    if (s.shown()) shownAt.push_back(start);
    End(s);
  }
  EXPECT_EQ(shownAt, (std::vector<int>{2, 4, 6}));
  // Any stored value but 1 counts as "skip now, show next".
  PlayerPrefs::SetInt("InAd", 5);
  auto s = Begin<InAd>(&InAd::InAdOb);
  EXPECT_FALSE(s.shown());
  EXPECT_EQ(PlayerPrefs::GetInt("InAd"), 1);
}

// All three cards due at one menu start: only the one of highest precedence shows, whichever
// component starts first; the others' counters still go on.
TEST_F(ExtrasTest, OneCardPerMenuStartInOrderOfPrecedence) {
  struct Case {
    const char* name;
    bool rater, stars, promo;  // which are due this start
    const char* shows;
  } cases[] = {
      {"all due", true, true, true, "rating"},
      {"stars and promo", false, true, true, "stars"},
      {"promo only", false, false, true, "promo"},
  };
  // Both orders are run because the components share one host and start one after another;
  // precedence must not depend on which of them asks first.
  for (bool promoFirst : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (promoFirst ? ", promotion starts first" : ""));
      PlayerPrefs::DeleteAll();
      menu_cards::Reset();
      // Each value sits one start short of its card: Rater 2 becomes the third start, the counter
      // goes from 10 to 11 and passes the threshold of 5, and InAd 1 means show now. The zeros
      // leave a card not due; a counter of 0 only reaches 1.
      PlayerPrefs::SetInt("Rater", c.rater ? 2 : 0);
      PlayerPrefs::SetInt("gameOpenCounter", c.stars ? 10 : 0);
      PlayerPrefs::SetInt("InAd", c.promo ? 1 : 0);
      GameObject* rp = GameObject::Create("RatePanel");
      GameObject* ip = GameObject::Create("PromoPanel");
      rp->SetActive(false);
      ip->SetActive(false);
      GameObject* host = GameObject::Create("Extras");
      if (promoFirst) host->AddComponent<InAd>()->InAdOb = ip;
      host->AddComponent<RateScript>()->rater = rp;
      auto* package = host->AddComponent<RatingPrompt>();
      package->reminderThreshold = 5;
      host->AddComponent<GameManager>()->rateGame = package;
      if (!promoFirst) host->AddComponent<InAd>()->InAdOb = ip;
      Frames(1);
      // The window pointer is tested first because the package may have no window when its card is
      // not shown.
      const bool stars = package->window() && package->window()->activeInHierarchy() && package->starsShown();
      EXPECT_EQ(rp->activeSelf(), std::string(c.shows) == "rating");
      EXPECT_EQ(stars, std::string(c.shows) == "stars");
      EXPECT_EQ(ip->activeSelf(), std::string(c.shows) == "promo");
      // The promotion is due in all three cases, so the value must fall from 1 to 0 even where the
      // rating or the stars took the place. A suppressed promotion uses up its turn and is not
      // carried to the next start.
      EXPECT_EQ(PlayerPrefs::GetInt("InAd"), c.promo ? 0 : 1) << "the alternation goes on";
      Destroy(host);
      Destroy(rp);
      Destroy(ip);
      Frames(1);
    }
  }
}

TEST_F(ExtrasTest, CrossPromotionClosedByEscapeOrItsControlAndOpensTheSisterPage) {
  PlayerPrefs::SetInt("InAd", 1);
  auto s = Begin<InAd>(&InAd::InAdOb);
  ASSERT_TRUE(s.shown());
  Frames(5);
  EXPECT_TRUE(s.shown()) << "stays up without a key";
  Input::InjectKey(Key::Escape, true);
  Frames(1);
  EXPECT_FALSE(s.shown());

  // The panel is shown again by hand, since Escape has just hidden it and no new start happens
  // here.
  s.panel->SetActive(true);
  s.host->SendMessage("OpenUrl");
  EXPECT_EQ(opened_, std::vector<std::string>{PageOf(extrastest::kSisterId)});
  s.host->SendMessage("CloseAd");
  EXPECT_FALSE(s.shown());
}

// ---- impact sounds ----------------------------------------------------------------------------

class ImpactSounds : public ExtrasTest {
 protected:
  // The truck, its tag and the clips are all in place before the first frame, in which the player
  // sets itself up. The Audier begins far away at (40, 0, 40), so a set-up that left it where it
  // was would be noticed.
  void SetUp() override {
    ExtrasTest::SetUp();
    truck = GameObject::Create("Truck");
    truck->tag = "Player";
    truck->transform()->SetPosition({5.f, 1.f, -3.f});
    audier = GameObject::Create("Audier");
    audier->transform()->SetPosition({40.f, 0.f, 40.f});
    player = audier->AddComponent<SoundPlayer>();
    player->Woods = {AudioClip::Tone("wood_a", 200, 0.1f), AudioClip::Tone("wood_b", 240, 0.1f)};
    player->Stones = {AudioClip::Tone("stone_a", 900, 0.1f)};
    Frames(1);
  }
  // Tells what was played by the clip left on the source, so it needs no audible output. It gives
  // an empty string both before the source exists and before a clip is set.
  std::string Played() const {
    auto* a = player->source();
    return a && a->clip ? a->clip->name() : "";
  }
  GameObject* truck = nullptr;
  GameObject* audier = nullptr;
  SoundPlayer* player = nullptr;
};

TEST_F(ImpactSounds, SetUpRidesOnTheTruckWithAFlatSource) {
  EXPECT_EQ(audier->transform()->parent(), truck->transform());
  // This is the world position: the truck stands at (5, 1, -3), yet the Audier ends up at the
  // origin and keeps that offset as the truck moves. With a spatial blend of 0 the distance does
  // not change the loudness.
  EXPECT_LT(audier->transform()->position().magnitude(), 1e-5f);
  AudioSource* a = player->source();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject(), audier);
  EXPECT_FLOAT_EQ(a->volume, 1.f);
  EXPECT_FLOAT_EQ(a->spatialBlend, 0.f);
  EXPECT_FALSE(a->loop);
  EXPECT_FALSE(a->playOnAwake);
  EXPECT_EQ(a->clip, nullptr) << "nothing plays before a hit";
}

TEST_F(ImpactSounds, TwoPlaysWoodAnythingElseStone) {
  const std::set<std::string> woods{"wood_a", "wood_b"};
  for (int x : {2, 1, 0, 3, -1}) {
    SCOPED_TRACE(x);
    std::set<std::string> heard;
    // With two clips to draw from, 40 draws make it practically certain that both turn up, and the
    // fixed seed makes each run repeat the same draws.
    for (int i = 0; i < 40; ++i) {
      audier->SendMessage("PlaySound", Value(x));
      heard.insert(Played());
    }
    if (x == 2) EXPECT_EQ(heard, woods) << "both wooden clips come up";
    else EXPECT_EQ(heard, std::set<std::string>{"stone_a"});
  }
}

TEST_F(ImpactSounds, EmptyClipListPlaysNothing) {
  // Only the stone list is emptied, and 1 selects stone, so the choice meets an empty list and
  // must leave the source without a clip.
  player->Stones.clear();
  audier->SendMessage("PlaySound", Value(1));
  EXPECT_EQ(Played(), "");
}

// The real path: the truck's collision handling names the obstacle's kind.
TEST_F(ImpactSounds, TruckHittingAStackSoundsWoodAndARockStone) {
  PhysicsSystem::Install();
  // The settings are reset here and again at the end, so that the crash clip set below does not
  // stay behind for other tests.
  TRK_Settings::ResetInstance();
  auto* rb = truck->AddComponent<Rigidbody>();
  // A kinematic body without gravity stays put, so the hits come only from the collisions built
  // below.
  rb->isKinematic = true;
  rb->useGravity = false;
  auto* car = truck->AddComponent<TRK_CarControllerV3>();
  car->Settings().crashClips = {AudioClip::Tone("crash", 120, 0.1f)};
  Frames(1);
  struct Hit {
    const char* obstacle;
    const char* kind;
  };
  for (Hit h : {Hit{"logstack_3", "wood"}, Hit{"big_rock", "stone"}, Hit{"woodfence", "wood"}, Hit{"stonewall", "stone"}}) {
    SCOPED_TRACE(h.obstacle);
    // Clearing the clip stops the previous hit's sound from passing for this one if nothing is
    // played.
    player->source()->clip = nullptr;
    GameObject* other = GameObject::Create(h.obstacle);
    Collision c;
    c.gameObject = other;
    c.transform = other->transform();
    c.relativeVelocity = {0.f, 0.f, 8.f};
    c.contacts.push_back(ContactPoint{});
    car->OnCollisionEnter(c);
    // A match at position 0 is a prefix test: "wood_a" and "wood_b" both count as wood, whichever
    // was drawn.
    EXPECT_EQ(Played().rfind(h.kind, 0), 0u) << Played();
  }
  TRK_Settings::ResetInstance();
}

// ---- small UI effects -------------------------------------------------------------------------

TEST_F(ExtrasTest, FanTurnsHalfATurnPerSecondOfGameTime) {
  GameObject* icon = GameObject::Create("Fan");
  icon->AddComponent<UIFan>();
  auto z = [&] { return icon->transform()->localEulerAngles().z; };
  Frames(30);  // 0.5 s
  EXPECT_NEAR(z(), 90.f, 0.01f);
  Time::timeScale = 0.f;
  Frames(30);
  EXPECT_NEAR(z(), 90.f, 0.01f) << "stands still while paused";
  // At half speed 60 frames are 1 s of real time but 0.5 s of game time, so the fan adds 90
  // degrees to the 90 it had.
  Time::timeScale = 0.5f;
  Frames(60);
  EXPECT_NEAR(z(), 180.f, 0.05f);
  EXPECT_NEAR(icon->transform()->localEulerAngles().x, 0.f, 1e-3f);
}

TEST_F(ExtrasTest, ScalerMatchesHeightOnlyFromTwiceAsWideAsHigh) {
  struct Case {
    int w, h;
    float match;
  };
  // The limit is inclusive: 2160 / 1080 is exactly 2 and matches height, while 2159 is one pixel
  // short and matches width.
  for (Case c : {Case{2400, 1080, 1.f}, Case{1920, 1080, 0.f}, Case{2160, 1080, 1.f}, Case{2159, 1080, 0.f},
                 Case{1080, 2400, 0.f}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen::SetSize(c.w, c.h);
    GameObject* canvas = GameObject::Create("Canvas");
    auto* cs = canvas->AddComponent<CanvasScaler>();
    // 0.5 is neither of the possible results, so a scaler that never wrote the value fails in each
    // case.
    cs->matchWidthOrHeight = 0.5f;
    canvas->AddComponent<Scaler>()->mysc = cs;
    Frames(1);
    EXPECT_FLOAT_EQ(cs->matchWidthOrHeight, c.match);
    Destroy(canvas);
    Frames(1);
  }
  EXPECT_FLOAT_EQ(Scaler::MatchFor(1920, 0), 0.f) << "no height: match width";
  // The screen size is shared by whatever runs next, so it is set back after the odd shapes above.
  Screen::SetSize(1280, 720);
}

TEST_F(ExtrasTest, ShakerPulsesTheHingeMotorAndHoldsItWhilePaused) {
  PhysicsSystem::Install();
  GameObject* sign = GameObject::Create("MenuSign");
  auto* rb = sign->AddComponent<Rigidbody>();
  rb->useGravity = false;
  auto* hinge = sign->AddComponent<HingeJoint>();
  hinge->motor = {60.f, 20.f, false};
  auto* shaker = sign->AddComponent<MenuShaker>();
  int switches = 0;
  bool last = hinge->useMotor;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    // Changes are counted, not frames with the motor on. One look per frame can see at most one
    // change, so 60 frames never give more than 60.
    if (hinge->useMotor != last) ++switches;
    last = hinge->useMotor;
  }
  // Each phase waits 0.01..0.02 s, one or two frames of 1/60 s: about 40 to 60 switches a second.
  EXPECT_GE(switches, 30);
  EXPECT_LE(switches, 61);

  // Pause with the motor on: it stays on until time runs again.
  while (!hinge->useMotor) Frames(1);
  Time::timeScale = 0.f;
  // 30 frames are 0.5 s of real time, many times the longest phase of 0.02 s, so a wait that ran
  // on real time would switch the motor off within this loop.
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    ASSERT_TRUE(hinge->useMotor) << "frame " << i;
    ASSERT_TRUE(shaker->shaking());
  }
  Time::timeScale = 1.f;
  // Three frames are 0.05 s, enough for the phase held over the pause to run out before counting
  // begins.
  Frames(3);
  int after = 0;
  last = hinge->useMotor;
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    if (hinge->useMotor != last) ++after;
    last = hinge->useMotor;
  }
  // Ten frames at one or two frames a phase give about 5 to 10 switches, so 3 leaves room for
  // uneven waits.
  EXPECT_GE(after, 3) << "pulses go on after the pause";
}
