// The engine sound bank's mix: which loops play, how loud and how fast, at given revolutions and
// gas. The bank driven by a real truck is in tests/app/scripts/level1_engine_sound.sim.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/vehicle/EngineSoundBank.h"

namespace {

// Revolutions at which each band plays at pitch 1, in ascending order; the tests treat adjacent
// entries as the pairs that cross-fade.
const std::vector<float> kBands = {840, 1440, 2100, 2880};

TEST(EngineSoundBankTest, EachBandPlaysAloneAtItsOwnRevolutionsAtItsOwnPitch) {
  EngineSoundBank::Mix m;
  for (size_t b = 0; b < kBands.size(); ++b) {
    EngineSoundBank::MixAt(kBands[b], 1.f, kBands, m);
    for (size_t i = 0; i < kBands.size(); ++i) {
      EXPECT_NEAR(m.on[i], i == b ? 1.f : 0.f, 1e-5f) << b << " " << i;
      EXPECT_NEAR(m.off[i], 0.f, 1e-6f) << "full gas: no off-load take";
    }
    EXPECT_NEAR(m.pitch[b], 1.f, 1e-6f);
  }
}

TEST(EngineSoundBankTest, NeighboursCrossFadeWithEqualPowerAndPitchFollowsTheRevolutions) {
  EngineSoundBank::Mix m;
  struct Case {
    float rpm;
    // Index of the band below rpm; lo + 1 is the one above, so 1800 lies between bands 1 (1440)
    // and 2 (2100).
    size_t lo;
  } cases[] = {{1000, 0}, {1140, 0}, {1800, 1}, {2500, 2}, {2879, 2}};
  for (const Case& c : cases) {
    EngineSoundBank::MixAt(c.rpm, 0.f, kBands, m);
    // With no gas the off-load takes peak at 0.8, so dividing by it leaves the bare fade gains,
    // whose squares must add up to 1.
    const float a = m.off[c.lo] / 0.8f, b = m.off[c.lo + 1] / 0.8f;
    EXPECT_NEAR(a * a + b * b, 1.f, 1e-4f) << c.rpm;
    EXPECT_GT(a, 0.f) << c.rpm;
    for (size_t i = 0; i < kBands.size(); ++i) {
      if (i != c.lo && i != c.lo + 1) EXPECT_EQ(m.off[i], 0.f) << c.rpm << " band " << i;
      // Pitch is capped at 2.5: 2879 / 840 would be about 3.43.
      EXPECT_NEAR(m.pitch[i], std::min(c.rpm / kBands[i], 2.5f), 1e-5f);
    }
    EXPECT_NEAR(m.on[c.lo], 0.35f * a, 1e-5f) << "no gas: on-load takes at their floor";
  }
  // Higher revolutions lean on the higher band.
  EngineSoundBank::MixAt(1300, 0.5f, kBands, m);
  // 1300 lies past 1140, the midpoint of 840 and 1440.
  EXPECT_GT(m.on[1], m.on[0]);
}

TEST(EngineSoundBankTest, OutsideTheBandsTheEndBandPlaysAloneAndOddInputIsClamped) {
  EngineSoundBank::Mix m;
  // Gas of 2 must act as 1, and the -1 below as 0.
  EngineSoundBank::MixAt(400, 2.f, kBands, m);
  EXPECT_FLOAT_EQ(m.on[0], 1.f);
  EXPECT_FLOAT_EQ(m.off[0], 0.f);
  EXPECT_NEAR(m.pitch[0], 400.f / 840.f, 1e-6f);
  EngineSoundBank::MixAt(5000, -1.f, kBands, m);
  EXPECT_FLOAT_EQ(m.off[3], 0.8f);
  EXPECT_FLOAT_EQ(m.on[3], 0.35f);
  EXPECT_FLOAT_EQ(m.on[2], 0.f);
  EngineSoundBank::MixAt(-50, 0.f, kBands, m);
  // A negative ratio is raised to the lowest pitch, 0.3.
  EXPECT_FLOAT_EQ(m.pitch[0], 0.3f);
  // Without bands the mix must be emptied, not left holding the previous call's four entries.
  EngineSoundBank::MixAt(1000, 1.f, {}, m);
  EXPECT_TRUE(m.on.empty());
}

}  // namespace
