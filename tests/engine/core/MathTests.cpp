/*
 * Pins down the conventions and edge cases of the engine's math types and its random generator.
 * Angles are in degrees, a positive yaw turns forward towards right, and products of rotations
 * apply the right-hand side first. Floating results are compared through the two helpers below,
 * while exact equality is kept for cases where a clamp or a special case must return a precise
 * value. The random tests use fixed seeds, so their statistical limits give the same result on
 * each run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace engine {
namespace {

// An absolute distance, not a relative one, so it suits the small vectors used here.
constexpr float kVectorTolerance = 1e-5f;
constexpr float kAngleToleranceDegrees = 1e-3f;

::testing::AssertionResult VectorsNear(Vector3 actual, Vector3 expected,
                                       float tolerance = kVectorTolerance) {
  if (Vector3::Distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
         << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// q and -q are the same rotation, so compare the turn between them.
::testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected,
                                        float toleranceDegrees = kAngleToleranceDegrees) {
  // Comparing components would reject a correct result that merely has the opposite sign in all
  // four.
  const float angle = Quaternion::Angle(actual, expected);
  if (angle <= toleranceDegrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
         << ") differs from (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
         << expected.w << ") by " << angle << " degrees";
}

// The three axes, plus vectors that are neither of unit length nor along an axis, so that a
// formula relying on either shows up.
const Vector3 kSampleVectors[] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, {-4, 0.5f, 2}, {0.3f, -0.7f, -0.1f},
};

// Includes the identity and a turn of 179 degrees, close to the half turn where the shortest
// direction changes.
const Quaternion kSampleRotations[] = {
    Quaternion::identity(),
    Quaternion::AngleAxis(90, Vector3::up()),
    Quaternion::AngleAxis(-30, Vector3::right()),
    Quaternion::AngleAxis(179, Vector3{1, 1, 0}),
    Quaternion::Euler(20, 200, -75),
    Quaternion::Euler(-60, 33, 150),
};

// ---------------------------------------------------------------------------
// Angles and scalars

TEST(MathAngles, DeltaAngleIsTheSignedShortestTurn) {
  struct Case {
    float current, target, expected;
  };
  // Whole turns are dropped first. From 1000 to 10 the difference is -990, and adding three turns
  // of 360 gives 90.
  const Case cases[] = {
      {-170, 170, -20}, {170, -170, 20}, {0, 90, 90},        {90, 0, -90},   {350, 10, 20},
      {10, 350, -20},   {0, 720, 0},     {0, 179, 179},      {0, 181, -179}, {45, 45, 0},
      {-720, -710, 10}, {1000, 10, 90},  {0, -359.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.current << " -> " << c.target);
    EXPECT_NEAR(DeltaAngle(c.current, c.target), c.expected, 1e-4f);
  }
}

// The result lies above -180 and up to 180 inclusive, so a half turn has just one valid answer.
// Swapping the arguments therefore does not flip the sign here, as it does for other angles.
TEST(MathAngles, AnExactlyOppositeHeadingIsPlus180FromEitherSide) {
  const float pairs[][2] = {{0, 180}, {90, -90}, {45, 225}, {-180, 0}, {270, 90}, {360, 540}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(::testing::Message() << pair[0] << " <-> " << pair[1]);
    EXPECT_EQ(DeltaAngle(pair[0], pair[1]), 180.0f);
    EXPECT_EQ(DeltaAngle(pair[1], pair[0]), 180.0f);
  }
}

TEST(MathAngles, DeltaAngleStaysInTheHalfOpenRangeForTinyAndHugeDifferences) {
  // Near 360 neighbouring floats are about 3e-5 apart, so adding 360 to -1e-6 rounds to exactly
  // 360. Wrapping must still end inside the range after such rounding.
  const float targets[] = {-1e-6f, 1e-6f, -179.9999f, 180.0001f, 1e6f, -1e6f, 359.99997f};
  for (float target : targets) {
    const float delta = DeltaAngle(0, target);
    EXPECT_GT(delta, -180.0f) << target;
    EXPECT_LE(delta, 180.0f) << target;
  }
}

TEST(MathAngles, LerpAngleTurnsTheShortWayAndClampsTheFraction) {
  // From 350 to 10 the short way passes through 0, not 180.
  EXPECT_NEAR(DeltaAngle(LerpAngle(350, 10, 0.5f), 0), 0, 1e-4f);
  // The result is compared through DeltaAngle because it may come out as 370, which is the same
  // heading as 10.
  EXPECT_NEAR(DeltaAngle(LerpAngle(350, 10, 1.0f), 10), 0, 1e-4f);
  EXPECT_EQ(LerpAngle(350, 10, 2.0f), LerpAngle(350, 10, 1.0f));
  EXPECT_EQ(LerpAngle(350, 10, -1.0f), 350.0f);
}

TEST(MathScalars, RepeatWrapsIntoZeroToLength) {
  struct Case {
    float t, length, expected;
  };
  // Negative input wraps upwards: -10 gives 350, where std::fmod would give -10.
  const Case cases[] = {
      {370, 360, 10}, {-10, 360, 350}, {720, 360, 0}, {5, 2, 1}, {-0.5f, 1, 0.5f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(Repeat(c.t, c.length), c.expected, 1e-4f) << c.t << " mod " << c.length;
  }
}

TEST(MathScalars, LerpAndInverseLerpClampTheirFraction) {
  EXPECT_EQ(Lerp(2, 4, 0.5f), 3.0f);
  EXPECT_EQ(Lerp(2, 4, 3.0f), 4.0f);
  EXPECT_EQ(Lerp(2, 4, -1.0f), 2.0f);
  EXPECT_EQ(InverseLerp(2, 4, 3), 0.5f);
  EXPECT_EQ(InverseLerp(2, 4, 10), 1.0f);
  // A descending range works as well: (3.5 - 4) / (2 - 4) is 0.25.
  EXPECT_EQ(InverseLerp(4, 2, 3.5f), 0.25f);
  EXPECT_EQ(InverseLerp(3, 3, 3), 0.0f);  // empty range must not divide by zero
  EXPECT_EQ(Clamp(0.5f, 0, 1), 0.5f);     // mixed float and int arguments resolve
  EXPECT_EQ(Clamp(7, 0, 5), 5);
}

TEST(MathScalars, MoveTowardsNeverOvershootsTheTarget) {
  EXPECT_EQ(MoveTowards(0, 10, 3), 3.0f);
  EXPECT_EQ(MoveTowards(0, -10, 3), -3.0f);
  EXPECT_EQ(MoveTowards(9, 10, 3), 10.0f);
  // The distance is 5, so a limit of 10 must land exactly on the target. A limit of 1 in the next
  // check covers a fifth of the way.
  EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 3, 4}, 10), (Vector3{0, 3, 4}));
  EXPECT_TRUE(VectorsNear(Vector3::MoveTowards({0, 0, 0}, {0, 3, 4}, 1), {0, 0.6f, 0.8f}));
}

TEST(MathScalars, SignTreatsZeroAsPositive) {
  EXPECT_EQ(Sign(0.0f), 1.0f);
  // Negative zero compares equal to zero, so the sign has to come from a comparison and not from
  // the sign bit.
  EXPECT_EQ(Sign(-0.0f), 1.0f);
  EXPECT_EQ(Sign(-1e-30f), -1.0f);
  EXPECT_EQ(Sign(5.0f), 1.0f);
}

TEST(MathScalars, ApproximatelyAcceptsRoundingNoiseButNotRealDifferences) {
  EXPECT_TRUE(Approximately(0.1f + 0.2f, 0.3f));
  // The tolerance grows with the values: a gap of 0.5 is accepted at a million, while 0.001 is too
  // much at 1.
  EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_TRUE(Approximately(0.0f, 1e-7f));
  EXPECT_FALSE(Approximately(1.0f, 1.001f));
  EXPECT_FALSE(Approximately(0.0f, 1e-4f));
}

// ---------------------------------------------------------------------------
// SmoothDamp

TEST(MathSmoothDamp, SettlesOnTheTargetWithoutOvershooting) {
  float position = 0, velocity = 0;
  for (int step = 0; step < 300; ++step) {
    // The velocity is kept by the caller and updated by each call, so the same variable must be
    // passed again for the motion to continue smoothly.
    position = SmoothDamp(position, 10, velocity, 0.3f, 1.0f / 60.0f);
    // Checked on each of the 300 steps, because an overshoot that swings back would not show in
    // the final position.
    ASSERT_LE(position, 10.0f) << "step " << step;
  }
  EXPECT_NEAR(position, 10, 1e-3f);
  EXPECT_NEAR(velocity, 0, 1e-2f);
}

TEST(MathSmoothDamp, EndsInAboutTheSamePlaceWhateverTheStepSize) {
  float coarse = 0, coarseVelocity = 0, fine = 0, fineVelocity = 0;
  // Both loops cover half a second, 30 steps of 1/60 and 120 steps of 1/240, so their results can
  // be compared directly.
  for (int step = 0; step < 30; ++step)
    coarse = SmoothDamp(coarse, 10, coarseVelocity, 0.5f, 1.0f / 60);
  for (int step = 0; step < 120; ++step)
    fine = SmoothDamp(fine, 10, fineVelocity, 0.5f, 1.0f / 240);
  EXPECT_GT(coarse, 1.0f);  // half a second in: well on the way but not there
  EXPECT_LT(coarse, 9.0f);
  EXPECT_NEAR(coarse, fine, 0.05f);
}

TEST(MathSmoothDamp, MaxSpeedLimitsTheDistanceCoveredPerSecond) {
  float position = 0, velocity = 0;
  for (int step = 0; step < 60; ++step)
    position = SmoothDamp(position, 100, velocity, 0.1f, 1.0f / 60, 2.0f);
  // One second at a top speed of 2 can cover about 2 units; 5% is allowed on top. The lower limit
  // proves that the motion really runs close to its top speed.
  EXPECT_GT(position, 1.5f);
  EXPECT_LE(position, 2.0f * 1.05f);
}

TEST(MathSmoothDamp, AZeroTimeStepChangesNothing) {
  float velocity = 3;
  // No time has passed, so neither the position nor the caller's velocity may change, and no
  // division by the step may leak a NaN.
  EXPECT_EQ(SmoothDamp(1.0f, 10.0f, velocity, 0.3f, 0.0f), 1.0f);
  EXPECT_EQ(velocity, 3.0f);
  Vector3 velocity3{1, 2, 3};
  EXPECT_EQ(SmoothDamp(Vector3::one(), Vector3::zero(), velocity3, 0.3f, 0.0f), Vector3::one());
  EXPECT_EQ(velocity3, (Vector3{1, 2, 3}));
}

TEST(MathSmoothDamp, VectorFormTravelsStraightToTheTargetAndStops) {
  const Vector3 target{3, -4, 12};
  Vector3 position, velocity;
  for (int step = 0; step < 300; ++step) {
    position = SmoothDamp(position, target, velocity, 0.25f, 1.0f / 60);
    // An angle near zero to the target means that the position is still on the straight line from
    // the origin.
    ASSERT_LT(Vector3::Angle(position, target), 0.01f) << "step " << step;
    ASSERT_LE(position.magnitude(), target.magnitude() + 1e-4f) << "step " << step;
  }
  EXPECT_TRUE(VectorsNear(position, target, 1e-3f));
}

// ---------------------------------------------------------------------------
// Vectors

TEST(MathVectors, ALengthOfExactlyEpsilonNormalisesToZero) {
  // The limit itself counts as too short: only a length greater than Epsilon is normalised.
  // normalized() and the in-place Normalize() must agree on this.
  for (Vector3 axis : {Vector3::right(), Vector3::up(), Vector3::back()}) {
    const Vector3 v = axis * Epsilon;
    EXPECT_EQ(v.magnitude(), Epsilon);
    EXPECT_EQ(v.normalized(), Vector3::zero());
    Vector3 inPlace = v;
    inPlace.Normalize();
    EXPECT_EQ(inPlace, Vector3::zero());
  }
  EXPECT_EQ((Vector2{0, -Epsilon}).normalized(), Vector2::zero());
  EXPECT_EQ(Vector3::zero().normalized(), Vector3::zero());
}

TEST(MathVectors, ALengthJustAboveEpsilonNormalisesToUnitLength) {
  // The very next float after Epsilon, the smallest length that has to be normalised.
  const float justAbove = std::nextafter(Epsilon, 1.0f);
  for (Vector3 v :
       {Vector3{justAbove, 0, 0}, Vector3{0, 0, -justAbove}, Vector3{1e-5f, 1e-6f, 0}}) {
    EXPECT_NEAR(v.normalized().magnitude(), 1.0f, 1e-6f);
    Vector3 inPlace = v;
    inPlace.Normalize();
    EXPECT_EQ(inPlace, v.normalized());
  }
  EXPECT_NEAR((Vector2{justAbove, 0}).normalized().magnitude(), 1.0f, 1e-6f);
  EXPECT_TRUE(VectorsNear((Vector3{0, 3, 4}).normalized(), {0, 0.6f, 0.8f}));
}

TEST(MathVectors, CrossProductFollowsRightUpForward) {
  EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
  EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
  EXPECT_EQ(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up());
  for (Vector3 a : kSampleVectors) {
    for (Vector3 b : kSampleVectors) {
      const Vector3 c = Vector3::Cross(a, b);
      // Swapping the operands flips the sign. The loops also pair each vector with itself, where
      // the product is zero and both checks still hold.
      EXPECT_TRUE(VectorsNear(c, -Vector3::Cross(b, a)));
      EXPECT_NEAR(Vector3::Dot(c, a), 0, 1e-4f);
    }
  }
}

TEST(MathVectors, AngleBetweenVectorsIsUnsignedDegrees) {
  struct Case {
    Vector3 from, to;
    float expected;
  };
  // A zero vector has no direction and yields 0 instead of NaN. In the last case the cosine
  // differs from 1 by only about 5e-9, which a float cannot hold, so taking the arc cosine of a
  // float would give 0 instead of about 0.0057 degrees.
  const Case cases[] = {
      {Vector3::right(), Vector3::up(), 90},
      {Vector3::right(), Vector3::left(), 180},
      {Vector3::up(), Vector3{0, 5, 0}, 0},
      {Vector3::right(), Vector3{1, 1, 0}, 45},
      {Vector3{1, 1, 0}, Vector3::right(), 45},
      {Vector3::zero(), Vector3::up(), 0},
      {Vector3{1, 0, 0}, Vector3{1, 1e-4f, 0}, 1e-4f * Rad2Deg},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.expected, 1e-4f) << c.expected;
  }
}

TEST(MathVectors, ProjectionSplitsAVectorIntoAlongAndAcrossAnAxis) {
  // The normal has length 3 on purpose of the check: a projection that forgot to divide by the
  // squared length, 9, would fail.
  const Vector3 normal{1, 2, -2};
  for (Vector3 v : kSampleVectors) {
    const Vector3 along = Vector3::Project(v, normal);
    const Vector3 across = Vector3::ProjectOnPlane(v, normal);
    EXPECT_TRUE(VectorsNear(along + across, v));
    EXPECT_NEAR(Vector3::Dot(across, normal), 0, 1e-5f);
    // A zero cross product shows that the first part is parallel to the axis.
    EXPECT_NEAR(Vector3::Cross(along, normal).magnitude(), 0, 1e-5f);
  }
  // With a zero axis that division would be by zero, so the result must be zero instead.
  EXPECT_EQ(Vector3::Project({1, 2, 3}, Vector3::zero()), Vector3::zero());
}

TEST(MathVectors, ClampMagnitudeOnlyShortensLongVectors) {
  // The length is 50, so shortening it to 5 keeps a tenth of each component.
  EXPECT_TRUE(VectorsNear(Vector3::ClampMagnitude({0, 30, 40}, 5), {0, 3, 4}));
  EXPECT_EQ(Vector3::ClampMagnitude({0, 3, 4}, 10), (Vector3{0, 3, 4}));
}

TEST(MathVectors, LerpClampsButLerpUnclampedExtrapolates) {
  const Vector3 a{0, 0, 0}, b{2, 4, 6};
  EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), (Vector3{1, 2, 3}));
  EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
  // Going twice the distance lands beyond b, where the clamped form above stops at b.
  EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2.0f), (Vector3{4, 8, 12}));
  EXPECT_EQ(Vector2::Lerp({0, 0}, {2, 4}, -1.0f), Vector2::zero());
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 5.0f), Color::white());
  EXPECT_EQ(Color::clear().a, 0.0f);
}

TEST(MathVectors, IsFiniteRejectsNaNAndInfinity) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(IsFinite(Vector3{1, 2, 3}));
  // One bad component is enough to reject the whole value.
  EXPECT_FALSE(IsFinite(Vector3{1, nan, 3}));
  EXPECT_FALSE(IsFinite(Vector3{0, 0, -inf}));
  EXPECT_TRUE(IsFinite(Quaternion::identity()));
  EXPECT_FALSE(IsFinite(Quaternion{0, 0, 0, nan}));
}

// ---------------------------------------------------------------------------
// Quaternions

TEST(MathQuaternions, AngleAxisAboutUpIsTheHalfAngleQuaternion) {
  const float angles[] = {0, 30, 45, 90, 135, 180, 270, 360, -90, -400, 1e-3f};
  for (float degrees : angles) {
    const Quaternion q = Quaternion::AngleAxis(degrees, Vector3::up());
    // The half angle is not reduced to one turn first. At 360 degrees w is therefore cos(180°) =
    // -1, and the check demands that sign even though it is the same rotation as the identity.
    const float half = degrees * Deg2Rad * 0.5f;
    SCOPED_TRACE(::testing::Message() << degrees << " degrees");
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_NEAR(q.y, std::sin(half), 1e-6f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_NEAR(q.w, std::cos(half), 1e-6f);
  }
}

TEST(MathQuaternions, APositiveTurnAboutUpTakesForwardTowardsRight) {
  const float angles[] = {30, 90, -60, 180, 300};
  for (float degrees : angles) {
    const Quaternion q = Quaternion::AngleAxis(degrees, Vector3::up());
    const float c = std::cos(degrees * Deg2Rad), s = std::sin(degrees * Deg2Rad);
    for (Vector3 v : kSampleVectors) {
      SCOPED_TRACE(::testing::Message() << degrees << " degrees");
      // The expected values are the yaw written out by hand. For forward (0, 0, 1) at 90 degrees,
      // c is 0 and s is 1, which gives (1, 0, 0), the right axis.
      EXPECT_TRUE(VectorsNear(q * v, {v.x * c + v.z * s, v.y, -v.x * s + v.z * c}));
    }
  }
  EXPECT_TRUE(
      VectorsNear(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right()));
}

TEST(MathQuaternions, AProductTurnsByTheRightHandSideFirst) {
  const Quaternion yaw = Quaternion::AngleAxis(90, Vector3::up());
  const Quaternion pitch = Quaternion::AngleAxis(90, Vector3::right());
  // Pitching forward by +90 about right points it down; yawing then leaves it.
  EXPECT_TRUE(VectorsNear((yaw * pitch) * Vector3::forward(), Vector3::down()));
  // Yawing first points it right, which pitching leaves alone.
  EXPECT_TRUE(VectorsNear((pitch * yaw) * Vector3::forward(), Vector3::right()));
  for (Vector3 v : kSampleVectors) {
    EXPECT_TRUE(VectorsNear((yaw * pitch) * v, yaw * (pitch * v)));
    EXPECT_TRUE(VectorsNear((pitch * yaw) * v, pitch * (yaw * v)));
  }
  // Shows that the two orders really differ, since the loop above would prove little about order
  // if they were the same rotation.
  EXPECT_GT(Quaternion::Angle(yaw * pitch, pitch * yaw), 1.0f);
}

TEST(MathQuaternions, RotationPreservesLengthAndTheInverseUndoesIt) {
  for (Quaternion q : kSampleRotations) {
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(Quaternion::Inverse(q) * q, Quaternion::identity()));
    for (Vector3 v : kSampleVectors) {
      // Rotating must not scale, so a quaternion that is not of unit length would show up here.
      EXPECT_NEAR((q * v).magnitude(), v.magnitude(), 1e-5f);
      EXPECT_TRUE(VectorsNear(Quaternion::Inverse(q) * (q * v), v));
    }
  }
}

TEST(MathQuaternions, EulerAppliesZThenXThenY) {
  struct Case {
    Vector3 degrees, input, expected;
  };
  // Each pair of turns sends the input somewhere different in the other order.
  const Case cases[] = {
      {{0, 90, 0}, Vector3::forward(), Vector3::right()},
      {{90, 0, 0}, Vector3::forward(), Vector3::down()},
      {{0, 0, 90}, Vector3::right(), Vector3::up()},
      {{90, 90, 0}, Vector3::forward(), Vector3::down()},   // x before y
      {{0, 90, 90}, Vector3::right(), Vector3::up()},       // z before y
      {{90, 0, 90}, Vector3::right(), Vector3::forward()},  // z before x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z);
    // In the last case the z turn takes right to up, and the x turn then takes up to forward. In
    // the other order the x turn would leave right alone and the z turn would end at up.
    EXPECT_TRUE(VectorsNear(Quaternion::Euler(c.degrees) * c.input, c.expected));
  }
}

TEST(MathQuaternions, EulerAnglesReadBackTheAnglesThatBuiltTheRotation) {
  // Each pitch stays strictly between -90 and 90, where the three angles can be recovered one by
  // one. Beyond that, a different triple may describe the same rotation.
  const Vector3 cases[] = {{0, 0, 0},      {10, 20, 30},  {-45, 135, -170}, {89, 359, 1},
                           {-89.5f, 5, 5}, {30, -90, 90}, {0, 180, 0},      {60, 0, 270}};
  for (Vector3 degrees : cases) {
    SCOPED_TRACE(::testing::Message() << degrees.x << ", " << degrees.y << ", " << degrees.z);
    const Vector3 read = Quaternion::Euler(degrees).eulerAngles();
    for (float component : {read.x, read.y, read.z}) {
      EXPECT_GE(component, 0.0f);
      EXPECT_LT(component, 360.0f);
    }
    // Angles are read back between 0 and 360, so -45 returns as 315; DeltaAngle treats the two as
    // equal.
    EXPECT_NEAR(DeltaAngle(read.x, degrees.x), 0, 0.01f);
    EXPECT_NEAR(DeltaAngle(read.y, degrees.y), 0, 0.01f);
    EXPECT_NEAR(DeltaAngle(read.z, degrees.z), 0, 0.01f);
  }
}

TEST(MathQuaternions, EulerOfEulerAnglesIsTheSameRotationEvenAtGimbalLock) {
  std::vector<Quaternion> rotations(std::begin(kSampleRotations), std::end(kSampleRotations));
  // At a pitch of exactly 90 or -90, yaw and roll turn about the same line, so only their
  // combination can be recovered. The loop therefore compares whole rotations and not single
  // angles.
  rotations.push_back(Quaternion::Euler(90, 30, 40));
  rotations.push_back(Quaternion::Euler(-90, -70, 10));
  rotations.push_back(Quaternion::Euler(200, 10, 10));  // pitch past vertical
  // Almost straight down but a hair off, close to the place where reading the angles switches to
  // its special case.
  rotations.push_back(Quaternion::AngleAxis(90, Vector3::right()) *
                      Quaternion::AngleAxis(1e-3f, Vector3::up()));
  for (Quaternion q : rotations) {
    const Vector3 read = q.eulerAngles();
    EXPECT_TRUE(SameRotation(Quaternion::Euler(read), q, 0.01f));
    EXPECT_TRUE(IsFinite(read));
  }
}

TEST(MathQuaternions, LookRotationPointsForwardAlongTheDirectionAndKeepsUpUp) {
  const Vector3 directions[] = {{0, 0, 1}, {1, 0, 0},      {0, 0, -1},
                                {1, 2, 3}, {-3, -1, 0.5f}, {0, -5, 0.01f}};
  for (Vector3 direction : directions) {
    SCOPED_TRACE(::testing::Message() << direction.x << ", " << direction.y << ", " << direction.z);
    // The directions are not all of unit length, so LookRotation has to normalise its input
    // itself.
    const Quaternion q = Quaternion::LookRotation(direction);
    // The dot product with itself is the squared length, which must be 1 for a pure rotation.
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    EXPECT_TRUE(VectorsNear(q * Vector3::forward(), direction.normalized()));
    const Vector3 up = q * Vector3::up();
    EXPECT_GE(up.y, 0.0f);                            // never upside down
    EXPECT_NEAR((q * Vector3::right()).y, 0, 1e-5f);  // no roll: right stays level
    EXPECT_NEAR(Vector3::Dot(up, direction), 0, 1e-4f);
  }
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right()),
                           Quaternion::AngleAxis(90, Vector3::up())));
}

TEST(MathQuaternions, LookRotationHonoursACustomUpAndSurvivesDegenerateInput) {
  // Taking right as up rolls the view a quarter turn while it still looks forward.
  const Quaternion rolled = Quaternion::LookRotation(Vector3::forward(), Vector3::right());
  EXPECT_TRUE(VectorsNear(rolled * Vector3::forward(), Vector3::forward()));
  EXPECT_TRUE(VectorsNear(rolled * Vector3::up(), Vector3::right()));

  // A zero direction points nowhere, and the identity is the agreed answer.
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
  // Looking straight along up leaves the roll free, but forward must still be right.
  for (Vector3 direction : {Vector3::up(), Vector3::down()}) {
    const Quaternion q = Quaternion::LookRotation(direction);
    EXPECT_TRUE(IsFinite(q));
    EXPECT_TRUE(VectorsNear(q * Vector3::forward(), direction));
  }
}

TEST(MathQuaternions, FromToRotationIsTheShortestTurnBetweenDirections) {
  struct Case {
    Vector3 from, to;
  };
  // Opposite directions have no single shortest turn: any axis at right angles to them will do,
  // and the usual cross product is zero. The last case is only nearly opposite, where that cross
  // product is tiny and easily loses precision.
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}},  {{0, 0, 2}, {3, 0, 0}},    {{1, 2, 3}, {-2, 0.5f, 1}},
      {{1, 0, 0}, {1, 0, 0}},  {{1, 0, 0}, {-1, 0, 0}},   {{0, 1, 0}, {0, -4, 0}},
      {{0, 0, 1}, {0, 0, -1}}, {{1, 1, 1}, {-1, -1, -1}}, {{1, 0, 0}, {-1, 1e-4f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "(" << c.from.x << ", " << c.from.y << ", " << c.from.z << ") -> (" << c.to.x
                 << ", " << c.to.y << ", " << c.to.z << ")");
    const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    EXPECT_TRUE(IsFinite(q));
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    EXPECT_TRUE(VectorsNear(q * c.from.normalized(), c.to.normalized()));
    // The turn must be no larger than the angle between the vectors. A rotation with an added
    // twist about the target would still pass the check above but fail here.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), Vector3::Angle(c.from, c.to), 0.01f);
  }
  EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(MathQuaternions, SlerpTurnsAtConstantSpeedAndClampsItsFraction) {
  const Quaternion a = Quaternion::Euler(10, 20, 30);
  const Quaternion b = Quaternion::Euler(-40, 100, 5);
  // The yardstick for constant speed: at fraction t the turn from a must be t times this, and the
  // turn left to b must be the rest.
  const float total = Quaternion::Angle(a, b);
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0), a));
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1), b));
  for (float t : {0.1f, 0.25f, 0.5f, 0.9f}) {
    const Quaternion mid = Quaternion::Slerp(a, b, t);
    EXPECT_NEAR(Quaternion::Angle(a, mid), t * total, 0.01f) << t;
    EXPECT_NEAR(Quaternion::Angle(mid, b), (1 - t) * total, 0.01f) << t;
  }
  EXPECT_EQ(Quaternion::Slerp(a, b, 2), Quaternion::Slerp(a, b, 1));
  EXPECT_EQ(Quaternion::Slerp(a, b, -1), Quaternion::Slerp(a, b, 0));

  const Quaternion up45 = Quaternion::AngleAxis(45, Vector3::up());
  EXPECT_TRUE(SameRotation(
      Quaternion::Slerp(Quaternion::identity(), Quaternion::AngleAxis(90, Vector3::up()), 0.5f),
      up45));
  // A fraction of 2 carries on past the end at the same speed, so 45 degrees become 90.
  EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(Quaternion::identity(), up45, 2),
                           Quaternion::AngleAxis(90, Vector3::up())));
}

TEST(MathQuaternions, SlerpAndLerpTakeTheShortWayRound) {
  // 350 and 10 degrees of yaw are 20 apart; halfway is 0, not 180.
  const Quaternion a = Quaternion::AngleAxis(350, Vector3::up());
  const Quaternion b = Quaternion::AngleAxis(10, Vector3::up());
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::identity()));
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::identity()));
  // Negating all four components leaves the rotation as it is but makes the dot product with a
  // change sign. Interpolation has to allow for that: a quarter of the 20 degrees from 350 is 355,
  // or -5.
  const Quaternion negatedB{-b.x, -b.y, -b.z, -b.w};
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negatedB, 0.25f),
                           Quaternion::AngleAxis(-5, Vector3::up())));
  EXPECT_EQ(Quaternion::Lerp(a, b, 3), Quaternion::Lerp(a, b, 1));
}

TEST(MathQuaternions, RotateTowardsStepsByAtMostTheLimit) {
  const Quaternion from = Quaternion::identity();
  // The axis is not of unit length, so AngleAxis has to normalise it for the 100 degrees to be
  // right.
  const Quaternion to = Quaternion::AngleAxis(100, Vector3{1, 1, 0});
  const Quaternion step = Quaternion::RotateTowards(from, to, 30);
  EXPECT_NEAR(Quaternion::Angle(from, step), 30, 0.01f);
  EXPECT_NEAR(Quaternion::Angle(step, to), 70, 0.01f);
  // The limit exceeds the 100 degrees that are left, so the target itself is returned, with no
  // rounding.
  EXPECT_EQ(Quaternion::RotateTowards(from, to, 150), to);
}

TEST(MathQuaternions, AngleBetweenRotationsIsTheTurnSeparatingThem) {
  const Vector3 axis{2, -1, 0.5f};
  const float pairs[][2] = {{0, 90}, {10, 15}, {-80, 80}, {0, 180}, {0, 270}, {20, 20.01f}};
  for (const auto& pair : pairs) {
    // The expected turn is the shorter one: 0 and 270 are 90 apart. The pair only 0.01 apart needs
    // care, because the cosine of so small an angle rounds to 1 in a float.
    const float expected = std::fabs(DeltaAngle(pair[0], pair[1]));
    EXPECT_NEAR(Quaternion::Angle(Quaternion::AngleAxis(pair[0], axis),
                                  Quaternion::AngleAxis(pair[1], axis)),
                expected, kAngleToleranceDegrees)
        << pair[0] << " vs " << pair[1];
  }
  const Quaternion q = Quaternion::Euler(30, 60, 90);
  EXPECT_NEAR(Quaternion::Angle(q, Quaternion{-q.x, -q.y, -q.z, -q.w}), 0, kAngleToleranceDegrees);
}

TEST(MathQuaternions, ToAngleAxisRecoversAngleAxis) {
  const Vector3 axis = Vector3{1, -2, 2}.normalized();
  // A turn of 300 must be read back as 300 about the same axis, and not as 60 about the opposite
  // one.
  for (float degrees : {5.0f, 90.0f, 180.0f, 300.0f}) {
    float angle = 0;
    Vector3 readAxis;
    Quaternion::AngleAxis(degrees, axis).ToAngleAxis(angle, readAxis);
    EXPECT_NEAR(angle, degrees, kAngleToleranceDegrees);
    EXPECT_TRUE(VectorsNear(readAxis, axis));
  }
  // Starts at a value that cannot be the answer, so the check below proves that it was written.
  // The identity has no axis of its own, and any unit vector is accepted.
  float angle = -1;
  Vector3 readAxis;
  Quaternion::identity().ToAngleAxis(angle, readAxis);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_NEAR(readAxis.magnitude(), 1.0f, 1e-6f);
}

TEST(MathQuaternions, NormalizeGivesUnitLengthAndIdentityForZero) {
  // The length is 5, from 3 and 4, which gives 0.6 and 0.8.
  const Quaternion q = Quaternion::Normalize({0, 3, 0, 4});
  EXPECT_NEAR(q.y, 0.6f, 1e-6f);
  EXPECT_NEAR(q.w, 0.8f, 1e-6f);
  EXPECT_EQ((Quaternion{0, 0, 0, 0}).normalized(), Quaternion::identity());
}

// ---------------------------------------------------------------------------
// Random

TEST(RandomGenerator, TheSameSeedGivesTheSameSequence) {
  Random a(1234), b(1234), reseeded(99);
  // Seeding again must replace the whole state, so nothing of the first seed 99 may remain in the
  // sequence.
  reseeded.Seed(1234);
  for (int i = 0; i < 1000; ++i) {
    const int32_t value = a.NextInt32();
    ASSERT_EQ(b.NextInt32(), value);
    ASSERT_EQ(reseeded.NextInt32(), value);
  }
  // Mixed calls stay in step too, including the rejection loops.
  for (int i = 0; i < 200; ++i) {
    // Rejection loops take a varying number of draws. One draw more or less in either generator
    // would put all later values out of step.
    ASSERT_EQ(a.Range(7), b.Range(7));
    ASSERT_EQ(a.Value(), b.Value());
    ASSERT_EQ(a.InsideUnitSphere(), b.InsideUnitSphere());
    ASSERT_EQ(a.InsideUnitCircle(), b.InsideUnitCircle());
  }
}

TEST(RandomGenerator, DifferentSeedsGiveDifferentSequences) {
  Random a(0), b(1);
  int same = 0;
  // Each comparison adds 1 when the values match. Chance matches between 32-bit values are very
  // rare, so even three would be suspicious.
  for (int i = 0; i < 100; ++i) same += a.NextInt32() == b.NextInt32();
  EXPECT_LT(same, 3);
}

TEST(RandomGenerator, RangeOfCountStaysInRangeAndHitsEveryValueEvenly) {
  Random random(42);
  for (int count : {1, 2, 3, 7, 10, 100}) {
    // The number of draws grows with the count, so each value is expected 2000 times and one limit
    // fits them all.
    const int draws = 2000 * count;
    std::vector<int> hits(count, 0);
    for (int i = 0; i < draws; ++i) {
      const int value = random.Range(count);
      ASSERT_GE(value, 0);
      ASSERT_LT(value, count);
      ++hits[value];
    }
    for (int value = 0; value < count; ++value) {
      // 2000 expected per value; 10% is over four standard deviations.
      EXPECT_NEAR(hits[value], 2000, 200) << "value " << value << " of " << count;
    }
  }
}

TEST(RandomGenerator, RangeOfZeroOrLessIsZero) {
  Random random(7);
  // The smallest int has no positive counterpart, so an implementation that negates the count
  // would overflow on it.
  for (int count : {0, -1, -1000, std::numeric_limits<int>::min()})
    EXPECT_EQ(random.Range(count), 0);
}

TEST(RandomGenerator, IntegerRangeCoversMinButNotMax) {
  Random random(3);
  bool sawMin = false, sawTop = false;
  for (int i = 0; i < 2000; ++i) {
    const int value = random.Range(-3, 2);
    // The upper end is excluded, so the values run from -3 to 1 and 1 is the highest that must
    // appear.
    ASSERT_GE(value, -3);
    ASSERT_LT(value, 2);
    sawMin |= value == -3;
    sawTop |= value == 1;
  }
  EXPECT_TRUE(sawMin);
  EXPECT_TRUE(sawTop);
  // An empty range has no value to pick and returns its lower end.
  EXPECT_EQ(random.Range(5, 5), 5);
  // The full int range does not overflow.
  bool sawNegative = false, sawPositive = false;
  for (int i = 0; i < 100; ++i) {
    const int value =
        random.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // The width of this range is 2^32 - 1, which does not fit in an int. Seeing both signs shows
    // that it was not cut down.
    sawNegative |= value < 0;
    sawPositive |= value > 0;
  }
  EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(RandomGenerator, ARangeWiderThanHalfOfAllIntegersIsStillUniform) {
  // Taking a raw draw modulo a span of 3 * 2^30 would put half the results,
  // not a third, in the lowest third of the span.
  Random random(21);
  const int low = std::numeric_limits<int>::min();
  const int high = 1 << 30;
  const int draws = 20000;
  int lowestThird = 0;
  // low is -2^31, so the lowest third ends at -2^30, a sum that still fits in an int.
  for (int i = 0; i < draws; ++i) lowestThird += random.Range(low, high) < low + (1 << 30);
  EXPECT_NEAR(double(lowestThird) / draws, 1.0 / 3.0, 0.02);
}

TEST(RandomGenerator, FloatsStayWithinTheirBounds) {
  Random random(11);
  double sum = 0;
  const int draws = 20000;
  for (int i = 0; i < draws; ++i) {
    const float value = random.Value();
    ASSERT_GE(value, 0.0f);
    // The value 1 itself is allowed, unlike the upper end of the integer form.
    ASSERT_LE(value, 1.0f);
    sum += value;
    const float ranged = random.Range(-2.5f, 4.0f);
    ASSERT_GE(ranged, -2.5f);
    ASSERT_LE(ranged, 4.0f);
  }
  // The average of 20000 even draws strays by about 0.002, so a limit of 0.01 leaves ample room.
  EXPECT_NEAR(sum / draws, 0.5, 0.01);
}

TEST(RandomGenerator, NextInt32SpansTheWholeSignedRange) {
  Random random(5);
  int32_t lowest = 0, highest = 0;
  for (int i = 0; i < 10000; ++i) {
    const int32_t value = random.NextInt32();
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  // Within 0.1% of each end of the range.
  EXPECT_LT(lowest, std::numeric_limits<int32_t>::min() / 1000 * 999);
  // Dividing before multiplying keeps the product within 32 bits, where the largest value times
  // 999 would overflow.
  EXPECT_GT(highest, std::numeric_limits<int32_t>::max() / 1000 * 999);
}

TEST(RandomGenerator, PointsFillTheUnitBallAndDiscUniformly) {
  Random random(8);
  const int draws = 20000;
  double sphereRadius = 0, circleRadius = 0;
  Vector3 sphereSum;
  for (int i = 0; i < draws; ++i) {
    const Vector3 p = random.InsideUnitSphere();
    const Vector2 q = random.InsideUnitCircle();
    ASSERT_LE(p.magnitude(), 1.0f + 1e-6f);
    ASSERT_LE(q.magnitude(), 1.0f + 1e-6f);
    // The mean distance from the centre tells how the points are spread. Drawing the radius evenly
    // between 0 and 1 would crowd them around the centre and give 0.5 for both shapes.
    sphereRadius += p.magnitude();
    circleRadius += q.magnitude();
    sphereSum += p;
  }
  // Uniform in volume: mean radius 3/4 in a ball, 2/3 in a disc; centred on zero.
  EXPECT_NEAR(sphereRadius / draws, 0.75, 0.01);
  EXPECT_NEAR(circleRadius / draws, 2.0 / 3.0, 0.01);
  // Points spread evenly in all directions cancel out, so a lean to one side would show as a mean
  // away from zero.
  EXPECT_LT((sphereSum / float(draws)).magnitude(), 0.02f);
}

}  // namespace
}  // namespace engine
