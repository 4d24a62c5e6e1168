// Shared game helpers: the path point and easing.
#include <gtest/gtest.h>

#include "game/common/Easing.h"
#include "game/common/PathPoint.h"

using eng::Vec3;

TEST(PathPoint, EndPointsAndContinuationPastOne) {
  std::vector<Vec3> p{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {20, 5, 10}};
  EXPECT_LT(Vec3::Distance(game::PathPoint(p, 0.f), p[0]), 1e-5f);
  EXPECT_LT(Vec3::Distance(game::PathPoint(p, 1.f), p[3]), 1e-4f);
  EXPECT_LT(Vec3::Distance(game::PathPoint(p, 1.f / 3), p[1]), 1e-4f) << "passes through every point";
  // Past 1 the last segment continues beyond the last point.
  EXPECT_GT(game::PathPoint(p, 1.1f).x, 20.f);
  // Two points: a straight line.
  std::vector<Vec3> two{{0, 0, 0}, {0, 0, 4}};
  EXPECT_NEAR(game::PathPoint(two, 0.5f).z, 2.f, 1e-5f);
}

TEST(PathPoint, ClosedLoopHasMatchingTangentsAtTheSeam) {
  std::vector<Vec3> loop{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 0}};
  const float h = 1e-3f;
  Vec3 leave = (game::PathPoint(loop, h) - game::PathPoint(loop, 0.f)) / h;
  Vec3 enter = (game::PathPoint(loop, 1.f) - game::PathPoint(loop, 1.f - h)) / h;
  EXPECT_LT(Vec3::Distance(leave, enter), 0.05f * leave.magnitude());
  // An open path with the same points but no seam leaves along its first segment.
  std::vector<Vec3> open{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
  Vec3 d = game::PathPoint(open, h) - open[0];
  EXPECT_NEAR(d.normalized().x, 1.f, 1e-3f);
}

TEST(Easing, FactorClampsAndSnapLands) {
  EXPECT_FLOAT_EQ(game::EaseToward(0.f, 10.f, 5.f, 0.1f), 5.f);
  EXPECT_FLOAT_EQ(game::EaseToward(0.f, 10.f, 5.f, 1.f), 10.f) << "long frame lands, never overshoots";
  EXPECT_FLOAT_EQ(game::EaseTowardSnap(9.95f, 10.f, 1.f, 0.1f, 0.01f), 10.f);
  EXPECT_FLOAT_EQ(game::StepToward(0.f, 1.f, 0.3f), 0.3f);
  EXPECT_FLOAT_EQ(game::StepToward(0.9f, 1.f, 0.3f), 1.f);
}
