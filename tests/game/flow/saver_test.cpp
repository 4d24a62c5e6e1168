// The checkpoint saver: when a pose qualifies and when it is committed, restore of the truck and
// of trailers by name, discarding a stale checkpoint, and a commit that lands whole or not at all.
#include "tests/game/flow/FlowFixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <limits>

#include "engine/physics/Terrain.h"
#include "game/flow/GameSaver.h"
#include "game/vehicle/TRK_TruckTrailer.h"

namespace PlayerPrefs = eng::PlayerPrefs;

namespace flowtest {
namespace {

TEST(GameSaverPitch, OnlyNearlyLevelPitchesQualifyWithOpenBounds) {
  struct Case {
    float pitch;
    bool ok;
  } cases[] = {{0.f, false},  {0.1f, true},   {6.9f, true},  {7.f, false}, {90.f, false},
               {353.f, false}, {353.1f, true}, {359.9f, true}, {360.f, false}};
  for (const auto& c : cases) EXPECT_EQ(GameSaver::PitchQualifies(c.pitch), c.ok) << c.pitch;
}

class SaverTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    eng::Engine::Get().NewScene("Level1", 2);
    truck = Make("Truck");
    truck->tag = "Player";
    truck->transform()->SetLocalEulerAngles({3.f, 0.f, 0.f});
    saver = Make("Saver")->AddComponent<GameSaver>();
  }
  eng::GameObject* AddTrailer(const std::string& name, eng::Vec3 local) {
    auto* t = Make(name, truck);
    t->transform()->SetLocalPosition(local);
    t->AddComponent<TRK_TruckTrailer>();
    return t;
  }
  // Drives the truck along +X at `speed` m/s for `seconds`, in 0.1 s frames.
  void Drive(float seconds, float speed) {
    for (float t = 0; t < seconds - 1e-4f; t += 0.1f) {
      truck->transform()->SetPosition(truck->transform()->position() + eng::Vec3{speed * 0.1f, 0, 0});
      eng::Engine::Get().Frame(0.1f);
    }
  }

  eng::GameObject* truck;
  GameSaver* saver;
};

TEST_F(SaverTest, FirstCommitComesAfterThirtyPlusFifteenSecondsAtTheCandidatePose) {
  Drive(44.8f, 1.f);
  EXPECT_TRUE(saver->stored);
  EXPECT_FALSE(PlayerPrefs::HasKey("PPX")) << "no commit within the first 45 s";
  const float candidateX = saver->SavePos.x;
  EXPECT_NEAR(candidateX, 30.1f, 0.25f);  // taken on the first frame after the 30 s wait
  Drive(1.f, 1.f);
  ASSERT_TRUE(PlayerPrefs::HasKey("PPX"));
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("PPX"), candidateX);
  EXPECT_NEAR(PlayerPrefs::GetFloat("PRX"), 3.f, 1e-3f);
  EXPECT_FALSE(saver->stored);
  EXPECT_LT(saver->timer, 1.f);
}

TEST_F(SaverTest, TruckStandingStillNeverCommits) {
  Drive(200.f, 0.f);
  EXPECT_FALSE(PlayerPrefs::HasKey("PPX"));
  EXPECT_TRUE(saver->stored);  // the same candidate, re-tested every 15 s
  EXPECT_LT(saver->savetimer, 15.1f);
}

TEST_F(SaverTest, ExactlyLevelTruckTakesNoCandidate) {
  truck->transform()->SetLocalEulerAngles({0.f, 20.f, 0.f});
  Drive(40.f, 1.f);
  EXPECT_FALSE(saver->stored);
  EXPECT_FALSE(saver->CanSave);
  truck->transform()->SetLocalEulerAngles({353.1f, 20.f, 0.f});
  Drive(0.2f, 1.f);
  EXPECT_TRUE(saver->stored);
}

TEST_F(SaverTest, TimersStandStillWhilePaused) {
  Drive(20.f, 1.f);
  eng::Time::timeScale = 0.f;
  Drive(100.f, 1.f);
  EXPECT_NEAR(saver->timer, 20.f, 0.2f);
  EXPECT_FALSE(PlayerPrefs::HasKey("PPX"));
}

TEST_F(SaverTest, CommitStoresTrailersUnderTheirNames) {
  AddTrailer("TrailerA", {0, 0, -6});
  AddTrailer("TrailerB", {0, 0, -12});
  Drive(50.f, 1.f);
  ASSERT_TRUE(PlayerPrefs::HasKey("PPX"));
  EXPECT_EQ(PlayerPrefs::GetInt("TrailerA", -1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("TrailerB", -1), 1);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("TPZ0"), -6.f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("TPZ1"), -12.f);
}

TEST_F(SaverTest, TrailerNamedLikeAStoredKeyIsLeftOut) {
  PlayerPrefs::SetInt("Money", 700);
  AddTrailer("Money", {0, 0, -6});
  Drive(50.f, 1.f);
  ASSERT_TRUE(PlayerPrefs::HasKey("PPX"));
  EXPECT_EQ(PlayerPrefs::GetInt("Money"), 700);
  EXPECT_FALSE(PlayerPrefs::HasKey("TPZ0"));
}

TEST_F(SaverTest, RestoreMovesTruckAndNamedTrailersThenDropsTheRequest) {
  auto* a = AddTrailer("TrailerA", {0, 0, -6});
  auto* b = AddTrailer("TrailerB", {0, 0, -12});
  auto* c = AddTrailer("Unstored", {1, 2, 3});
  PlayerPrefs::SetInt("CheckPoint", 1);
  PlayerPrefs::SetFloat("PPX", 10.f);
  PlayerPrefs::SetFloat("PPY", 2.f);
  PlayerPrefs::SetFloat("PPZ", -4.f);
  PlayerPrefs::SetFloat("PRY", 90.f);
  // Stored in the other order: each trailer finds its own index by name.
  PlayerPrefs::SetInt("TrailerA", 1);
  PlayerPrefs::SetInt("TrailerB", 0);
  PlayerPrefs::SetFloat("TPZ1", -7.f);
  PlayerPrefs::SetFloat("TRY1", 15.f);
  PlayerPrefs::SetFloat("TPZ0", -14.f);
  Frames(1);
  EXPECT_NEAR(eng::Vec3::Distance(truck->transform()->position(), {10.f, 2.f, -4.f}), 0.f, 1e-4f);
  EXPECT_NEAR(truck->transform()->localEulerAngles().y, 90.f, 1e-3f);
  EXPECT_FLOAT_EQ(a->transform()->localPosition().z, -7.f);
  EXPECT_NEAR(a->transform()->localEulerAngles().y, 15.f, 1e-3f);
  EXPECT_FLOAT_EQ(b->transform()->localPosition().z, -14.f);
  EXPECT_FLOAT_EQ(c->transform()->localPosition().y, 2.f) << "a trailer whose name was not stored keeps its pose";
  EXPECT_FALSE(PlayerPrefs::HasKey("CheckPoint"));
  EXPECT_TRUE(PlayerPrefs::HasKey("PPX"));
  EXPECT_EQ(eng::Time::timeScale, 1.f);
}

// A stored pose the level could not have produced (NaN, infinity, 3e38, under or off the terrain,
// a wild trailer) once put the truck at (nan, nan, nan); it is discarded with a log line and the
// stage starts where the scene puts the truck.
TEST_F(SaverTest, UnusableCheckpointIsDiscardedAndTheTruckStaysAtTheStart) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float ppx, ppy, prx, tpz;
    bool usable;
  } cases[] = {
      {"a good one", 10.f, 5.f, 3.f, -7.f, true},
      {"PPX NaN", nan, 5.f, 3.f, -7.f, false},
      {"PPX 3e38", 3e38f, 5.f, 3.f, -7.f, false},
      {"PPY -500", 10.f, -500.f, 3.f, -7.f, false},
      {"PPX off the terrain", 150.f, 5.f, 3.f, -7.f, false},
      {"PRX infinite", 10.f, 5.f, inf, -7.f, false},
      {"trailer 1e6 m away", 10.f, 5.f, 3.f, 1e6f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Engine::Get().NewScene("Level1", 2);  // the truck at its scene start, (1, 3, 1)
    auto* ground = Make("Terrain");
    ground->transform()->SetPosition({-100.f, 0.f, -100.f});
    ground->AddComponent<eng::Terrain>()->size = {200.f, 20.f, 200.f};
    truck = Make("Truck");
    truck->tag = "Player";
    truck->transform()->SetPosition({1.f, 3.f, 1.f});
    auto* trailer = AddTrailer("TrailerA", {0, 0, -6});
    saver = Make("Saver")->AddComponent<GameSaver>();
    PlayerPrefs::SetInt("CheckPoint", 1);
    PlayerPrefs::SetFloat("PPX", c.ppx);
    PlayerPrefs::SetFloat("PPY", c.ppy);
    PlayerPrefs::SetFloat("PPZ", 0.f);
    PlayerPrefs::SetFloat("PRX", c.prx);
    PlayerPrefs::SetInt("TrailerA", 0);
    PlayerPrefs::SetFloat("TPZ0", c.tpz);
    eng::TakeLogLines();
    Frames(1);
    const eng::Vec3 p = truck->transform()->position();
    EXPECT_FALSE(PlayerPrefs::HasKey("CheckPoint"));
    if (c.usable) {
      EXPECT_NEAR(eng::Vec3::Distance(p, {10.f, 5.f, 0.f}), 0.f, 1e-4f);
      EXPECT_FLOAT_EQ(trailer->transform()->localPosition().z, -7.f);
      EXPECT_TRUE(PlayerPrefs::HasKey("PPX"));
    } else {
      EXPECT_NEAR(eng::Vec3::Distance(p, {1.f, 3.f, 1.f}), 0.f, 1e-4f) << p.x << " " << p.y << " " << p.z;
      EXPECT_FLOAT_EQ(trailer->transform()->localPosition().z, -6.f);
      EXPECT_FALSE(PlayerPrefs::HasKey("PPX")) << "a bad checkpoint is not offered again";
      EXPECT_TRUE(eng::LogContains("GameSaver: the stored checkpoint is not usable ("));
    }
    EXPECT_EQ(eng::Time::timeScale, 1.f);
  }
}

TEST_F(SaverTest, StartWithoutRequestDiscardsTheCheckpointAndRequestWithoutOneWaits) {
  PlayerPrefs::SetFloat("PPX", 1.f);
  PlayerPrefs::SetFloat("PPY", 2.f);
  Frames(1);
  EXPECT_FALSE(PlayerPrefs::HasKey("PPX"));
  EXPECT_TRUE(PlayerPrefs::HasKey("PPY"));

  SetUp();
  PlayerPrefs::SetInt("CheckPoint", 1);
  truck->transform()->SetPosition({5, 0, 0});
  Frames(1);
  EXPECT_TRUE(PlayerPrefs::HasKey("CheckPoint"));
  EXPECT_FLOAT_EQ(truck->transform()->position().x, 5.f);
}

TEST_F(SaverTest, KeyRForgetsTheCheckpoint) {
  Frames(1);
  PlayerPrefs::SetFloat("PPX", 1.f);
  PressKey(eng::Key::R);
  EXPECT_FALSE(PlayerPrefs::HasKey("PPX"));
}

// A write that fails in the middle of a commit (the disk gives out) must leave the previous
// checkpoint whole rather than half old, half new.
TEST_F(SaverTest, CommitIsAllOrNothing) {
  const std::string path = ::testing::TempDir() + "saver_batch_" + std::to_string(::getpid()) + ".db";
  std::filesystem::remove(path);
  PlayerPrefs::Open(path);
  Frames(1);  // the saver's start (a checkpoint stored before it would be discarded as stale)
  for (const char* k : {"PPX", "PPY", "PPZ", "PRX", "PRY", "PRZ"}) PlayerPrefs::SetFloat(k, -1.f);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 2000);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER fail_pry BEFORE INSERT ON prefs WHEN NEW.key = 'PRY' "
                         "BEGIN SELECT RAISE(ABORT, 'disk gone'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  Drive(50.f, 1.f);
  EXPECT_FALSE(saver->stored);  // the commit was attempted
  EXPECT_TRUE(eng::LogContains("checkpoint not stored"));
  for (const char* k : {"PPX", "PPY", "PPZ", "PRX", "PRY", "PRZ"})
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(k), -1.f) << k;

  PlayerPrefs::Open(":memory:");
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
}

}  // namespace
}  // namespace flowtest
