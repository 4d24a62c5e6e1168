// Tests of engine/math: the conventions the game's components assume (ARCHITECTURE.md).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/math/Math.h"

using namespace eng;

namespace {

// Same rotation, up to the sign of the quaternion.
bool SameRotation(Quat a, Quat b, float tol = 1e-5f) {
  // For unit quaternions the dot product is the cosine of half the angle between them, and q and
  // -q turn alike, hence the absolute value. The default tolerance lets through roughly half a
  // degree: cos(half) > 0.99999 means half is under about 0.26 degrees.
  return std::fabs(Quat::Dot(a, b)) > 1.0f - tol;
}
void ExpectVec3Near(Vec3 a, Vec3 b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
bool InRange360(Vec3 e) {
  // Half-open on purpose: an angle that comes back as exactly 360 fails and should have been 0.
  // NaN fails too, as its comparisons are false.
  return e.x >= 0 && e.x < 360 && e.y >= 0 && e.y < 360 && e.z >= 0 && e.z < 360;
}

}  // namespace

// ---------------------------------------------------------------- Euler angles

TEST(Quat, YawPlus90TurnsForwardToRight) {
  // Fixes the sign of yaw: with Y up, forward +Z and right +X, a positive yaw turns clockwise seen
  // from above.
  ExpectVec3Near(Quat::Euler(0, 90, 0) * Vec3::forward(), Vec3::right());
  ExpectVec3Near(Quat::AngleAxis(90, Vec3::up()) * Vec3::forward(), Vec3::right());
  // Pitch +90 about X turns forward down; roll +90 about Z turns up to left.
  ExpectVec3Near(Quat::Euler(90, 0, 0) * Vec3::forward(), Vec3::down());
  ExpectVec3Near(Quat::Euler(0, 0, 90) * Vec3::up(), Vec3::left());
}

TEST(Quat, EulerOrderIsZThenXThenY) {
  const float angles[][3] = {{30, 40, 50}, {-20, 170, 80}, {10, -100, -35}, {85, 12, 200}};
  for (auto& a : angles) {
    Quat qx = Quat::AngleAxis(a[0], Vec3::right());
    Quat qy = Quat::AngleAxis(a[1], Vec3::up());
    Quat qz = Quat::AngleAxis(a[2], Vec3::forward());
    Quat e = Quat::Euler(a[0], a[1], a[2]);
    // In a quaternion product the rightmost factor acts first, so qy * qx * qz rolls about Z, then
    // pitches about X, then yaws about Y. The nested form below applies the same three turns one
    // at a time.
    EXPECT_TRUE(SameRotation(e, qy * qx * qz)) << a[0] << " " << a[1] << " " << a[2];
    Vec3 v{0.3f, -0.7f, 0.5f};
    ExpectVec3Near(e * v, qy * (qx * (qz * v)));
    EXPECT_TRUE(SameRotation(Quat::Euler(Vec3{a[0], a[1], a[2]}), e));
  }
}

TEST(Quat, EulerRoundTripTable) {
  // Includes poses at and just beside x = 90 and -90, where the angles are hardest to recover, and
  // inputs outside [0, 360).
  const float angles[][3] = {
      {0, 0, 0},       {10, 20, 30},    {-10, -20, -30}, {45, 90, 135},   {89, 10, 20},
      {-89, 10, 20},   {90, 0, 0},      {90, 30, 0},     {90, 30, 40},    {-90, 30, 40},
      {270, 200, 10},  {180, 0, 0},     {0, 180, 0},     {0, 0, 180},     {120, 240, 300},
      {359, 359, 359}, {-360, 720, 45}, {89.99f, 5, 5},  {-89.99f, -5, 5}, {0.001f, 0, -0.001f},
      {30, -170, 95},  {60, 360, -360}, {-45, -45, -45}, {90, -90, 90},   {-90, 270, -180}};
  for (auto& a : angles) {
    Quat q = Quat::Euler(a[0], a[1], a[2]);
    Vec3 e = q.eulerAngles();
    EXPECT_TRUE(InRange360(e)) << ToString(e);
    // Compares rotations, not angles, because several triples can name one pose: (180, 0, 0) is
    // the same turn as (0, 180, 180).
    EXPECT_TRUE(SameRotation(Quat::Euler(e), q))
        << a[0] << " " << a[1] << " " << a[2] << " -> " << ToString(e);
  }
  // Plain angles read back as themselves, wrapped into [0, 360).
  ExpectVec3Near(Quat::Euler(10, 20, 30).eulerAngles(), {10, 20, 30}, 1e-3f);
  // Negative angles come back with 360 added: -10 reads as 350.
  ExpectVec3Near(Quat::Euler(-10, -20, -30).eulerAngles(), {350, 340, 330}, 1e-3f);
  ExpectVec3Near(Quat::Euler(0, -90, 0).eulerAngles(), {0, 270, 0}, 1e-3f);
  // Gimbal: x = 90 reads back 90 (x = -90 as 270) with z folded into y.
  Vec3 g = Quat::Euler(90, 30, 0).eulerAngles();
  EXPECT_NEAR(g.x, 90, 1e-3f);
  // With x at -90 the roll axis lies along Y, so just the sum of y and z counts: 30 and 40 act as
  // one yaw of 70. The split between them is arbitrary, so only x is checked.
  Vec3 g2 = Quat::Euler(-90, 30, 40).eulerAngles();
  EXPECT_NEAR(g2.x, 270, 1e-3f);
}

TEST(Quat, EulerRoundTripSweep) {
  // Covers 37 pitches by 13 yaws by 13 rolls, 6253 poses. ASSERT ends the test at the first bad
  // one instead of printing thousands of failures.
  for (int x = -180; x <= 360; x += 15)
    for (int y = -180; y <= 360; y += 45)
      for (int z = -180; z <= 360; z += 45) {
        Quat q = Quat::Euler(float(x), float(y), float(z));
        Vec3 e = q.eulerAngles();
        ASSERT_TRUE(InRange360(e)) << ToString(e);
        // Rebuilding from the angles may give the negated quaternion, which is the same rotation,
        // so either sign is accepted.
        Quat back = Quat::Euler(e), neg{-q.x, -q.y, -q.z, -q.w};
        ASSERT_TRUE(back == q || back == neg)
            << x << " " << y << " " << z << " -> " << ToString(e);
      }
}

TEST(Quat, IdentityAndEquality) {
  EXPECT_EQ((Quat::Identity() * Vec3{1, 2, 3}), (Vec3{1, 2, 3}));
  Quat q = Quat::Euler(10, 20, 30);
  // Equality has a tolerance: a ten-thousandth of a degree passes, a whole degree does not.
  EXPECT_TRUE(q == Quat::Euler(10, 20, 30.0001f));
  EXPECT_FALSE(q == Quat::Euler(10, 20, 31));
  EXPECT_TRUE(SameRotation(q * Quat::Inverse(q), Quat::Identity()));
}

// ---------------------------------------------------------------- rotations

TEST(Quat, AngleAxisRoundTrip) {
  // The axis is passed without normalising, so AngleAxis has to do that itself; reading it back
  // yields the unit axis.
  Quat q = Quat::AngleAxis(70, Vec3{1, 2, 3});
  float deg;
  Vec3 axis;
  q.ToAngleAxis(deg, axis);
  EXPECT_NEAR(deg, 70, 1e-3f);
  ExpectVec3Near(axis, Vec3{1, 2, 3}.normalized());
  EXPECT_NEAR(Quat::Angle(Quat::Identity(), q), 70, 1e-3f);
  // Exactly zero, not merely near: rounding can leave the dot product of q with itself a little
  // under 1, and the arccosine of that is not 0.
  EXPECT_EQ(Quat::Angle(q, q), 0.0f);
}

TEST(Quat, LookRotation) {
  EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::forward()), Quat::Identity()));
  EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::right()), Quat::Euler(0, 90, 0)));
  // A zero direction has nothing to look along and gives the identity instead of NaN.
  EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::zero()), Quat::Identity()));
  Vec3 f = Vec3{1, -2, 3}.normalized();
  Quat q = Quat::LookRotation(f, Vec3::up());
  ExpectVec3Near(q * Vec3::forward(), f);
  EXPECT_NEAR(Vec3::Dot(q * Vec3::right(), Vec3::up()), 0, 1e-5f);  // no roll
  // A level right vector alone would also allow an upside-down pose; this rules it out.
  EXPECT_GT((q * Vec3::up()).y, 0);
  // Up parallel to forward still looks along forward.
  ExpectVec3Near(Quat::LookRotation(Vec3::up(), Vec3::up()) * Vec3::forward(), Vec3::up());
}

TEST(Quat, FromToRotation) {
  // Neither vector has unit length, so the result must depend on direction alone.
  Vec3 a{1, 2, 3}, b{-3, 0.5f, 2};
  ExpectVec3Near(Quat::FromToRotation(a, b) * a.normalized(), b.normalized());
  ExpectVec3Near(Quat::FromToRotation(Vec3::forward(), Vec3::right()) * Vec3::forward(),
                 Vec3::right());
  // Opposite directions: half a turn.
  ExpectVec3Near(Quat::FromToRotation(Vec3::forward(), Vec3::back()) * Vec3::forward(),
                 Vec3::back());
  // Opposite vectors have a zero cross product, so the turn axis must come from elsewhere. Trying
  // both Z and X catches a fallback axis that happens to be parallel to the input.
  ExpectVec3Near(Quat::FromToRotation(Vec3::right(), Vec3::left()) * Vec3::right(), Vec3::left());
  EXPECT_TRUE(SameRotation(Quat::FromToRotation(a, a), Quat::Identity()));
}

TEST(Quat, SlerpLerpClampAndRotateTowards) {
  Quat a = Quat::Identity(), b = Quat::Euler(0, 90, 0);
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 0.5f), Quat::Euler(0, 45, 0)));
  // Slerp clamps t, so 2 stops at b, while the unclamped form below carries on from 90 to 180
  // degrees.
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 2.0f), b));
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, -1.0f), a));
  EXPECT_TRUE(SameRotation(Quat::SlerpUnclamped(a, b, 2.0f), Quat::Euler(0, 180, 0)));
  EXPECT_TRUE(SameRotation(Quat::Lerp(a, b, 5.0f), b));
  EXPECT_TRUE(SameRotation(Quat::Lerp(a, b, 0.5f), Quat::Euler(0, 45, 0)));
  // The last argument is a limit in degrees, not a fraction: 30 of the 90 are covered, and 100
  // stops at the target.
  EXPECT_TRUE(SameRotation(Quat::RotateTowards(a, b, 30), Quat::Euler(0, 30, 0)));
  EXPECT_TRUE(SameRotation(Quat::RotateTowards(a, b, 100), b));
  // Shorter arc even when the target has the other sign.
  Quat nb{-b.x, -b.y, -b.z, -b.w};
  // The negated target has a negative dot product with a. Without flipping its sign, halfway would
  // come out at -135 degrees, the long way round.
  EXPECT_TRUE(SameRotation(Quat::Slerp(a, nb, 0.5f), Quat::Euler(0, 45, 0)));
}

// ---------------------------------------------------------------- vectors

TEST(Vec3, AngleIsUnsignedAndZeroForTinyVectors) {
  EXPECT_NEAR(Vec3::Angle(Vec3::forward(), Vec3::right()), 90, 1e-4f);
  EXPECT_NEAR(Vec3::Angle(Vec3::forward(), Vec3::back()), 180, 1e-4f);
  EXPECT_NEAR(Vec3::Angle(Vec3::right(), Vec3::forward()), 90, 1e-4f);
  EXPECT_EQ(Vec3::Angle(Vec3::zero(), Vec3::forward()), 0.0f);
  // The products noted here are of squared lengths: 1e-8 * 1e-8 gives 1e-16, which counts as too
  // small, while 1e-6 * 1e-6 gives 1e-12 and is still measured. The cut-off has to stay between
  // the two.
  EXPECT_EQ(Vec3::Angle(Vec3{1e-4f, 0, 0}, Vec3{0, 1e-4f, 0}), 0.0f);  // product 1e-16
  EXPECT_NEAR(Vec3::Angle(Vec3{1e-3f, 0, 0}, Vec3{0, 1e-3f, 0}), 90, 1e-3f);  // product 1e-12
  EXPECT_EQ(Vec2::Angle(Vec2{1e-4f, 0}, Vec2{0, 1e-4f}), 0.0f);
  EXPECT_NEAR(Vec2::Angle(Vec2::up(), Vec2::right()), 90, 1e-4f);
  // The sign follows the yaw convention: seen about up, forward to right is positive and forward
  // to left negative.
  EXPECT_NEAR(Vec3::SignedAngle(Vec3::forward(), Vec3::right(), Vec3::up()), 90, 1e-4f);
  EXPECT_NEAR(Vec3::SignedAngle(Vec3::forward(), Vec3::left(), Vec3::up()), -90, 1e-4f);
}

TEST(Vec3, CrossIsLeftHandedBasis) {
  // The usual component formula gives (1,0,0) x (0,1,0) = (0,0,1), which is forward here. Swapping
  // the operands would flip the sign.
  EXPECT_EQ(Vec3::Cross(Vec3::right(), Vec3::up()), Vec3::forward());
  EXPECT_EQ(Vec3::Cross(Vec3::up(), Vec3::forward()), Vec3::right());
}

TEST(Vec3, LerpClampsAndMoveTowardsLandsExactly) {
  Vec3 a{0, 0, 0}, b{10, 0, 0};
  EXPECT_EQ(Vec3::Lerp(a, b, 2), b);
  EXPECT_EQ(Vec3::Lerp(a, b, -1), a);
  EXPECT_EQ(Vec3::LerpUnclamped(a, b, 2), (Vec3{20, 0, 0}));
  EXPECT_EQ(Vec2::Lerp(Vec2{}, Vec2{1, 1}, 3), (Vec2{1, 1}));
  EXPECT_EQ(Vec2::LerpUnclamped(Vec2{}, Vec2{1, 1}, 3), (Vec2{3, 3}));
  EXPECT_EQ(Vec3::MoveTowards(a, b, 3), (Vec3{3, 0, 0}));
  Vec3 t{0.1f, 0.2f, 0.3f};
  // The gap is about 0.014, well inside the step of 0.5, so the move ends on the target and not
  // beyond it.
  EXPECT_EQ(Vec3::MoveTowards(Vec3{0.09f, 0.21f, 0.3f}, t, 0.5f), t);  // exactly the target
  Vec3 p = a;
  // Goes 3, 6, 9, 10, 10: the last two calls must neither overshoot nor drift away from the
  // target.
  for (int i = 0; i < 5; ++i) p = Vec3::MoveTowards(p, b, 3);
  EXPECT_EQ(p, b);
  // The distance is 0.5, the same as the step, so this is the boundary case of arriving.
  EXPECT_EQ(Vec2::MoveTowards(Vec2{}, Vec2{0.3f, 0.4f}, 0.5f), (Vec2{0.3f, 0.4f}));
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.1f, 0.7f, 0.25f), 0.35f);
  EXPECT_EQ(Mathf::MoveTowards(0.1f, 0.7f, 0.6000001f), 0.7f);
  EXPECT_EQ(Mathf::Lerp(0, 10, 1.5f), 10.0f);
  EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15.0f);
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 4), Color::white());
}

TEST(Vec3, Helpers) {
  // A vector this short has no dependable direction, so it normalizes to zero instead of being
  // blown up to length 1.
  EXPECT_EQ((Vec3{0, 0, 1e-6f}.normalized()), Vec3::zero());
  ExpectVec3Near(Vec3{3, 0, 4}.normalized(), {0.6f, 0, 0.8f});
  EXPECT_FLOAT_EQ((Vec3{1, 2, 2}).magnitude(), 3);
  // The axis need not be unit length: dot is 8, squared length 4, so the result is 2 * (0, 2, 0).
  EXPECT_EQ(Vec3::Project(Vec3{3, 4, 5}, Vec3{0, 2, 0}), (Vec3{0, 4, 0}));
  EXPECT_EQ(Vec3::ProjectOnPlane(Vec3{3, 4, 5}, Vec3::up()), (Vec3{3, 0, 5}));
  // v - 2(v.n)n with v.n = -1 adds (0, 2, 0), turning the fall into a bounce.
  EXPECT_EQ(Vec3::Reflect(Vec3{1, -1, 0}, Vec3::up()), (Vec3{1, 1, 0}));
  ExpectVec3Near(Vec3::ClampMagnitude(Vec3{10, 0, 0}, 2), {2, 0, 0});
  EXPECT_EQ(Vec3::Scale(Vec3{1, 2, 3}, Vec3{2, 3, 4}), (Vec3{2, 6, 12}));
  Vec3 v{1, 2, 3};
  v[1] = 5;
  EXPECT_EQ(v[0] + v[1] + v[2], 9.0f);
  EXPECT_EQ(ToString(Vec3{1, 0.5f, -12.9f}), "(1, 0.5, -12.9)");
  EXPECT_EQ(ToString(Vec2{0.1f, 2}), "(0.1, 2)");
  Vec3 vel{};
  Vec3 cur{};
  // The velocity must be kept by the caller and passed to the next call. 200 steps of 0.02 make 4
  // seconds, over 13 smoothing times, long enough to settle within 0.01.
  for (int i = 0; i < 200; ++i) cur = Vec3::SmoothDamp(cur, Vec3{5, 0, 0}, vel, 0.3f, 0.02f);
  ExpectVec3Near(cur, {5, 0, 0}, 1e-2f);
  // With no time passing the value must stay put, so a division by the time step must not be
  // allowed to spoil it.
  EXPECT_EQ(Vec3::SmoothDamp(cur, Vec3{9, 0, 0}, vel, 0.3f, 0.0f), cur);  // paused
}

// ---------------------------------------------------------------- Mathf

TEST(Mathf, DeltaAngleTable) {
  // Results lie in (-180, 180], so half a turn is +180 whichever way it is asked: 0 to -180 and 90
  // to -90 both give 180. 0 to 270 is shorter backwards, -90.
  const float table[][3] = {{0, 90, 90},     {0, 270, -90},   {10, 350, -20}, {350, 10, 20},
                            {0, 180, 180},   {180, 0, 180},   {0, -180, 180}, {0, 540, 180},
                            {-720, 30, 30},  {90, -90, 180},  {45, 45, 0},    {0, 181, -179},
                            {0, -179, 181 - 360}, {1080, 1081, 1}};
  for (auto& r : table) {
    float d = Mathf::DeltaAngle(r[0], r[1]);
    EXPECT_NEAR(d, r[2], 1e-4f) << r[0] << " -> " << r[1];
    EXPECT_GT(d, -180.0f);
    EXPECT_LE(d, 180.0f);
  }
}

TEST(Mathf, ScalarHelpers) {
  // Zero counts as positive, so Sign does not return 0 here.
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-2.0f), -1.0f);
  EXPECT_EQ(Mathf::Clamp01(2.0f), 1.0f);
  EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
  EXPECT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
  // An empty range would divide by zero; it gives 0 instead.
  EXPECT_EQ(Mathf::InverseLerp(10, 10, 15), 0.0f);
  EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 360), 359);
  EXPECT_FLOAT_EQ(Mathf::PingPong(3, 2), 1);
  // The short way from 350 to 10 is +20, so halfway is 360; the result is not wrapped to 0.
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360);
  EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f);
  // The step covers the whole 20 degrees, so the target is returned as given, 10 and not 370.
  EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 30), 10.0f);
  EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
  EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  float vel = 0;
  float x = 0;
  for (int i = 0; i < 300; ++i) x = Mathf::SmoothDamp(x, 1, vel, 0.2f, 0.02f);
  EXPECT_NEAR(x, 1, 1e-3f);
}

// ---------------------------------------------------------------- Mat4

TEST(Mat4, TRSInverseIsIdentityAndMatchesQuat) {
  Vec3 pos{1, -2, 3};
  Quat rot = Quat::Euler(20, 130, -40);
  // Unequal factors, so a mix-up of axes or of the scale and rotation order shows in the checks
  // below.
  Vec3 scale{2, 0.5f, 3};
  Mat4 m = Mat4::TRS(pos, rot, scale);
  Mat4 id = m * m.inverse();
  Mat4 id2 = m.inverse() * m;
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(id.m[i], Mat4::Identity().m[i], 1e-5f) << i;
    EXPECT_NEAR(id2.m[i], Mat4::Identity().m[i], 1e-5f) << i;
  }
  Vec3 p{0.3f, 4, -1.5f};
  // A point is scaled first, then rotated, then moved. MultiplyVector, checked below, leaves out
  // the move.
  ExpectVec3Near(m.MultiplyPoint(p), rot * Vec3::Scale(p, scale) + pos, 1e-4f);
  ExpectVec3Near(m.MultiplyPoint3x4(p), rot * Vec3::Scale(p, scale) + pos, 1e-4f);
  ExpectVec3Near(Mat4::TRS(pos, rot, Vec3::one()).MultiplyPoint(p), rot * p + pos, 1e-4f);
  ExpectVec3Near(m.MultiplyVector(p), rot * Vec3::Scale(p, scale), 1e-4f);
  // Column-major: translation in m[12..14]; column 3 is the position.
  EXPECT_EQ(m.m[12], 1.0f);
  EXPECT_EQ(m.GetColumn(3).xyz(), pos);
  EXPECT_EQ(m.data(), &m.m[0]);
  EXPECT_TRUE(SameRotation(Mat4::TRS(pos, rot, Vec3::one()).rotation(), rot));
  ExpectVec3Near(m.lossyScale(), scale);
  EXPECT_EQ(m.transpose().transpose(), m);
  Mat4 composed = Mat4::Translate(pos) * Mat4::Rotate(rot) * Mat4::Scale(scale);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(composed.m[i], m.m[i], 1e-5f);
  // Singular matrix inverts to zero.
  EXPECT_EQ(Mat4::Scale(Vec3{1, 0, 1}).inverse(), Mat4::Zero());
}

// The product is the plain row-by-column sum, bit for bit (every world matrix in the game is one):
// a transform chain must give the same numbers however the multiply is carried out.
TEST(Mat4, ProductIsTheRowByColumnSumBitForBit) {
  // Spells out the order of additions the real product must match. Floating-point sums depend on
  // that order, and a fused multiply-add or a different pairing of terms can round to other bits.
  auto reference = [](const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        // Starting at +0 matters: 0 + -0 is +0, so a sum that began with the first product instead
        // could leave a -0 that this one does not.
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += a(row, k) * b(k, c);
        r(row, c) = sum;
      }
    return r;
  };
  std::vector<Mat4> ms = {Mat4::Identity(), Mat4::Zero(),
                          Mat4::TRS({1e6f, -3.25f, 0.1f}, Quat::Euler({10, 200, -35}), {1, 1, 1}),
                          Mat4::TRS({-0.f, 2, 1e-7f}, Quat::Euler({90, 0, 0}), {0.5f, -2, 3}),
                          Mat4::Perspective(60, 16.f / 9, 0.1f, 1000)};
  Mat4 signs;  // negative zeros and products that cancel, where the order of the sum shows
  // Every third element is -0; the rest alternate between tiny and huge, such as 2e-8 at index 1
  // and -3e8 at index 2, so small terms are lost or kept depending on the order.
  for (int i = 0; i < 16; ++i) signs.m[i] = i % 3 == 0 ? -0.f : (i % 2 ? 1e-8f : -1e8f) * float(i + 1);
  ms.push_back(signs);
  // Runs all 36 ordered pairs, since a * b and b * a are different products.
  for (size_t i = 0; i < ms.size(); ++i)
    for (size_t j = 0; j < ms.size(); ++j) {
      const Mat4 got = ms[i] * ms[j], want = reference(ms[i], ms[j]);
      for (int e = 0; e < 16; ++e)
        EXPECT_EQ(std::signbit(got.m[e]), std::signbit(want.m[e])) << i << " x " << j << " [" << e << "]";
      // Compares bytes because == treats 0 and -0 as equal. The sign check above is there to name
      // the element when a zero has the wrong sign.
      EXPECT_EQ(0, std::memcmp(got.m, want.m, sizeof got.m)) << i << " x " << j;
    }
}

TEST(Mat4, ViewIsInverseOfCameraPose) {
  Vec3 cam{5, 2, -3};
  Quat rot = Quat::Euler(15, -60, 0);
  Mat4 v = Mat4::View(cam, rot);
  Mat4 ref = Mat4::TRS(cam, rot, Vec3::one()).inverse();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(v.m[i], ref.m[i], 1e-5f);
  // A point in front of the camera lands on +Z of view space.
  ExpectVec3Near(v.MultiplyPoint(cam + rot * Vec3{0, 0, 7}), {0, 0, 7}, 1e-4f);
  // Standing at z = -10 and looking at the origin puts the origin 10 ahead on +Z.
  Mat4 la = Mat4::LookAt(Vec3{0, 0, -10}, Vec3::zero());
  ExpectVec3Near(la.MultiplyPoint(Vec3::zero()), {0, 0, 10}, 1e-5f);
  ExpectVec3Near(la.MultiplyPoint(Vec3{1, 0, 0}), {1, 0, 10}, 1e-5f);  // right stays right
}

TEST(Mat4, PerspectiveMapsNearFarToMinusOnePlusOne) {
  float n = 0.3f, f = 1000;
  Mat4 p = Mat4::Perspective(60, 16.0f / 9.0f, n, f);
  // MultiplyPoint includes the divide by w, so the near plane lands on -1 and the far plane on +1.
  EXPECT_NEAR(p.MultiplyPoint(Vec3{0, 0, n}).z, -1, 1e-5f);
  EXPECT_NEAR(p.MultiplyPoint(Vec3{0, 0, f}).z, 1, 1e-4f);
  EXPECT_NEAR(p.MultiplyPoint(Vec3{0.5f, -0.2f, 20}).z,
              p.MultiplyPoint(Vec3{0, 0, 20}).z, 1e-6f);
  // Top edge of the frustum at 30 degrees above the axis maps to y = +1; right is +x.
  float z = 10;
  // The 60 degrees are the full vertical angle, so the top edge is at half of it, whatever the
  // aspect ratio.
  EXPECT_NEAR(p.MultiplyPoint(Vec3{0, z * std::tan(30 * Mathf::Deg2Rad), z}).y, 1, 1e-5f);
  EXPECT_GT(p.MultiplyPoint(Vec3{1, 0, z}).x, 0);
  Vec4 clip = p * Vec4{0, 0, 5, 1};
  EXPECT_NEAR(clip.w, 5, 1e-6f);  // w = view-space depth
  Mat4 o = Mat4::Ortho(-2, 2, -1, 1, 0.5f, 50);
  // The box corners map straight to the corners of the clip cube, near to -1 and far to +1.
  ExpectVec3Near(o.MultiplyPoint(Vec3{2, 1, 0.5f}), {1, 1, -1});
  ExpectVec3Near(o.MultiplyPoint(Vec3{-2, -1, 50}), {-1, -1, 1});
}

// ---------------------------------------------------------------- Bounds, Rect, Color

TEST(Bounds, Basics) {
  Bounds b = Bounds::FromMinMax(Vec3{-1, 0, 0}, Vec3{1, 2, 4});
  EXPECT_EQ(b.center, (Vec3{0, 1, 2}));
  EXPECT_EQ(b.size(), (Vec3{2, 2, 4}));
  EXPECT_TRUE(b.Contains(Vec3{1, 2, 4}));
  EXPECT_FALSE(b.Contains(Vec3{1.1f, 0, 0}));
  b.Encapsulate(Vec3{3, 0, 0});
  EXPECT_EQ(b.max().x, 3.0f);
  // The two boxes share just the corner (3, 2, 4), and touching counts as intersecting.
  EXPECT_TRUE(b.Intersects(Bounds::FromMinMax(Vec3{3, 2, 4}, Vec3{5, 5, 5})));
  EXPECT_FALSE(b.Intersects(Bounds::FromMinMax(Vec3{3.5f, 0, 0}, Vec3{5, 5, 5})));
  Rect r{10, 20, 30, 40};
  EXPECT_EQ(r.xMax(), 40.0f);
  EXPECT_EQ(r.center(), (Vec2{25, 40}));
  EXPECT_TRUE(r.Contains(Vec2{10, 20}));
  // Rect is half-open, unlike Bounds, which contains its maximum corner. y = 30 is well inside 20
  // to 60, so x = 40 alone puts this point outside.
  EXPECT_FALSE(r.Contains(Vec2{40, 30}));
  EXPECT_EQ(Color::clear().a, 0.0f);
  // Scaling a colour scales alpha as well.
  EXPECT_EQ(Color::red() * 0.5f, (Color{0.5f, 0, 0, 0.5f}));
  EXPECT_EQ(ToString(Color::red()), "(1, 0, 0, 1)");
}
