// Checkpoint reload on the trailer stage (level 2, stage 0), played through the headless runner:
// the autopilot hauls the timber trailer until the checkpoint saver has committed, the player
// reloads the checkpoint from the pause menu, and the level comes back with the truck where the
// checkpoint left it and the trailer, found again by its object name, at its stored place behind
// it, still hitched once the physics runs.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "app/sim/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/PrefStore.h"

namespace {

namespace PlayerPrefs = eng::PlayerPrefs;
using eng::Vec3;

constexpr const char* kTrailer = "TimberTrailer";

Vec3 Stored(const char* x, const char* y, const char* z) {
  return {PlayerPrefs::GetFloat(x), PlayerPrefs::GetFloat(y), PlayerPrefs::GetFloat(z)};
}

// Degrees between two Euler readings, each in [0, 360).
float AngleGap(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.f);
  return d > 180.f ? 360.f - d : d;
}

eng::GameObject* Truck() { return eng::GameObject::FindWithTag("Player"); }
eng::GameObject* Trailer() { return eng::GameObject::Find(kTrailer); }

TEST(TrailerCheckpoint, ReloadPutsTruckAndTrailerBackByName) {
  std::ostringstream out, err;
  sim::ScriptRunner run(out, err);
  sim::Options options;
  options.dataDir = TRUCK_DATA_DIR;
  ASSERT_TRUE(run.Setup(options)) << err.str();

  // Into the trailer stage from the menu; the saver waits 30 s, takes a level pose and commits it
  // 15 s later once the truck has moved on.
  ASSERT_EQ(run.RunText(R"(
load 0
frames 20
prefs set Level2 int 0
load 1
frames 2
tap Canvas/NewGame
frames 2
tap Canvas/StageMain/StagePages/Next
frames 2
tap Canvas/StageMain/StagePages/Page1/2/0
frames 120
expect scene == 3
autopilot on
seconds 50
autopilot off
expect prefs TimberTrailer == 0
expect active Canvas/Failed == False
)"),
            0)
      << out.str() << err.str();
  ASSERT_TRUE(PlayerPrefs::HasKey("PPX"));
  const Vec3 truckPos = Stored("PPX", "PPY", "PPZ");
  const Vec3 truckRot = Stored("PRX", "PRY", "PRZ");
  const Vec3 trailerPos = Stored("TPX0", "TPY0", "TPZ0");
  const Vec3 trailerRot = Stored("TRX0", "TRY0", "TRZ0");
  // The checkpoint is out on the haul, not at the start (z -205), with the trailer behind the truck.
  EXPECT_GT(truckPos.z, -120.f);
  EXPECT_NEAR(trailerPos.z, -9.4f, 0.5f);

  // Drive on a little so the truck is away from the checkpoint, then reload it from the menu.
  ASSERT_EQ(run.RunText("autopilot on\nseconds 4\nautopilot off\ntap Canvas/Pause\nframes 2\n"
                        "expect active Canvas/Menu/Reload == True\ntap Canvas/Menu/Reload\n"),
            0)
      << out.str() << err.str();
  ASSERT_TRUE(PlayerPrefs::HasKey("CheckPoint"));

  // Frame by frame until the level has started again and the saver has used the request.
  int frames = 0;
  while (PlayerPrefs::HasKey("CheckPoint") && frames < 600) {
    ASSERT_EQ(run.RunText("frames 1\n"), 0) << err.str();
    ++frames;
  }
  ASSERT_FALSE(PlayerPrefs::HasKey("CheckPoint")) << "the reload never reached the checkpoint saver";
  EXPECT_EQ(eng::Engine::Get().activeScene().buildIndex(), 3);
  eng::GameObject* truck = Truck();
  eng::GameObject* trailer = Trailer();
  ASSERT_NE(truck, nullptr);
  ASSERT_NE(trailer, nullptr);
  ASSERT_EQ(trailer->transform()->parent(), truck->transform()) << "the trailer sits under the truck's root";

  // Restored exactly: the truck in the world, the trailer in the truck's frame.
  const Vec3 p = truck->transform()->position();
  EXPECT_NEAR(p.x, truckPos.x, 1e-3f);
  EXPECT_NEAR(p.y, truckPos.y, 1e-3f);
  EXPECT_NEAR(p.z, truckPos.z, 1e-3f);
  EXPECT_LT(AngleGap(truck->transform()->localEulerAngles().y, truckRot.y), 0.05f);
  const Vec3 tp = trailer->transform()->localPosition();
  EXPECT_NEAR(tp.x, trailerPos.x, 1e-3f);
  EXPECT_NEAR(tp.y, trailerPos.y, 1e-3f);
  EXPECT_NEAR(tp.z, trailerPos.z, 1e-3f);
  EXPECT_LT(AngleGap(trailer->transform()->localEulerAngles().y, trailerRot.y), 0.05f);

  // With the physics running the pair settles where it was put and stays hitched: the trailer
  // keeps its place behind the truck and nothing fails the stage.
  ASSERT_EQ(run.RunText("seconds 3\nexpect active Canvas/Failed == False\n"), 0) << out.str() << err.str();
  const Vec3 settledTruck = truck->transform()->position();
  EXPECT_LT(Vec3::Distance(settledTruck, truckPos), 1.5f);
  const Vec3 settledTrailer = trailer->transform()->localPosition();
  EXPECT_LT(Vec3::Distance(settledTrailer, trailerPos), 0.6f);
}

}  // namespace
