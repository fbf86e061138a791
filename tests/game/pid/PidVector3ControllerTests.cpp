#include "game/pid/PidVector3Controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using engine::Vector3;
using NewGame::PidGains;
using NewGame::PidVector3Controller;

namespace {

// The effective gains put in, then the shares and the multiplier they should be split into.
struct NormaliseCase {
  float p, i, d;
  float baseP, baseI, baseD, multiplier;
  friend void PrintTo(const NormaliseCase& c, std::ostream* os) { *os << c.p << ", " << c.i << ", " << c.d; }
};

class PidGainsNormalising : public ::testing::TestWithParam<NormaliseCase> {};

// The largest gain becomes the multiplier and the others become fractions of it: 8, 3, 1 give 1,
// 3/8, 1/8 and 8. When all three are zero there is nothing to divide by, so the shares stay 0 and
// the multiplier is 1.
TEST_P(PidGainsNormalising, SplitsEffectiveGainsIntoSharesOfTheLargestAndGivesThemBack) {
  const NormaliseCase c = GetParam();
  const PidGains gains(c.p, c.i, c.d);
  EXPECT_FLOAT_EQ(gains.baseP, c.baseP);
  EXPECT_FLOAT_EQ(gains.baseI, c.baseI);
  EXPECT_FLOAT_EQ(gains.baseD, c.baseD);
  EXPECT_FLOAT_EQ(gains.multiplier, c.multiplier);
  EXPECT_FLOAT_EQ(gains.P(), c.p);
  EXPECT_FLOAT_EQ(gains.I(), c.i);
  EXPECT_FLOAT_EQ(gains.D(), c.d);
}

INSTANTIATE_TEST_SUITE_P(Cases, PidGainsNormalising,
                         ::testing::Values(NormaliseCase{8, 3, 1, 1, 0.375f, 0.125f, 8},
                                           NormaliseCase{0, 0, 0, 0, 0, 0, 1},    // no gain: multiplier 1
                                           NormaliseCase{2, 2, 1, 1, 1, 0.5f, 2},  // a tie for the largest
                                           NormaliseCase{1, 4, 2, 0.25f, 1, 0.5f, 4},
                                           NormaliseCase{0, 0, 5, 0, 0, 1, 5}));

// Not the same as building gains from 8, 3, 1: that would give a multiplier of 8 and a largest
// share of 1. The effective gains are equal either way.
TEST(PidGains, DefaultIsEightThreeOneAsSharesOfTen) {
  const PidGains gains = PidGains::Default();
  EXPECT_FLOAT_EQ(gains.baseP, 0.8f);
  EXPECT_FLOAT_EQ(gains.baseI, 0.3f);
  EXPECT_FLOAT_EQ(gains.baseD, 0.1f);
  EXPECT_FLOAT_EQ(gains.multiplier, 10);
  EXPECT_FLOAT_EQ(gains.P(), 8);
  EXPECT_FLOAT_EQ(gains.I(), 3);
  EXPECT_FLOAT_EQ(gains.D(), 1);
}

TEST(PidGains, FourValueConstructorStoresTheValuesUnnormalised) {
  const PidGains gains(0.5f, 2, 0, 3);
  EXPECT_FLOAT_EQ(gains.baseP, 0.5f);
  EXPECT_FLOAT_EQ(gains.baseI, 2);
  EXPECT_FLOAT_EQ(gains.baseD, 0);
  EXPECT_FLOAT_EQ(gains.multiplier, 3);
  EXPECT_FLOAT_EQ(gains.I(), 6);
}

// Compares axis by axis with gtest's float tolerance, so a failure shows which axis is off.
void ExpectVectorEq(Vector3 actual, Vector3 expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(PidVector3Controller, FirstCallKicksWithTheWholeErrorOverTheStepAsDerivative) {
  PidVector3Controller controller(PidGains::Default());
  // e = 1: P term 8, integral 1 * 0.02 * 3 = 0.06, rate (1 - 0) / 0.02 = 50 times D 1.
  const Vector3 force = controller.ComputeRequiredForce({0, 0, 0}, {1, 0, 0}, 0.02f);
  ExpectVectorEq(force, {58.06f, 0, 0});
  // The error now stands still, so the kick is gone and only P and the grown integral remain.
  const Vector3 second = controller.ComputeRequiredForce({0, 0, 0}, {1, 0, 0}, 0.02f);
  // The integral has grown to 0.04, so the force is 8 + 0.12 = 8.12.
  ExpectVectorEq(second, {8 + 0.04f * 3, 0, 0});
}

TEST(PidVector3Controller, WorksOnEachAxisOnItsOwn) {
  PidVector3Controller controller(8, 3, 1);
  const Vector3 force = controller.ComputeRequiredForce({1, 1, 1}, {2, -1, 4}, 0.5f);
  // e = (1, -2, 3); per axis e * 8 + e * 0.5 * 3 + e / 0.5 = e * 11.5.
  ExpectVectorEq(force, {11.5f, -23, 34.5f});
}

// At step 1000 the integral is 40 and the force 16 + 120 = 136. The tolerance is a fraction of the
// expected value because rounding builds up along with the sum.
TEST(PidVector3Controller, IntegralOfAConstantOffsetGrowsLinearlyWithoutBound) {
  PidVector3Controller controller(PidGains::Default());
  const Vector3 offset{0, 0, 2};
  for (int step = 1; step <= 1000; ++step) {
    const Vector3 force = controller.ComputeRequiredForce({}, offset, 0.02f);
    if (step == 1) continue;  // the derivative kick
    // P term 16, integral 2 * 0.02 * step times I 3, no rate after the first step.
    const float expected = 16 + 2 * 0.02f * step * 3;
    ASSERT_NEAR(force.z, expected, 1e-3f * expected) << "step " << step;
  }
}

// The position is not the origin, so a controller that mistook the position for the error would
// give a force here.
TEST(PidVector3Controller, ZeroErrorOnTheFirstCallGivesExactlyZero) {
  PidVector3Controller controller(PidGains::Default());
  const Vector3 at{3.5f, -2, 7};
  EXPECT_EQ(controller.ComputeRequiredForce(at, at, 0.02f), Vector3::zero());
}

// A default controller has the multiplier 0, unlike gains built from three zeros, which have 1.
TEST(PidVector3Controller, GainlessControllerReturnsZeroButStillIntegrates) {
  PidVector3Controller controller;
  EXPECT_FLOAT_EQ(controller.PidGains.multiplier, 0);
  for (int step = 0; step < 5; ++step)
    EXPECT_EQ(controller.ComputeRequiredForce({}, {2, 0, -4}, 0.1f), Vector3::zero());
  // Integral is now (1, 0, -2); with an integral-only gain it counts at once.
  controller.PidGains = PidGains(0, 1, 0, 1);
  // Replacing the gains keeps the integral. D is 0, so the error dropping back to zero adds no
  // kick.
  ExpectVectorEq(controller.ComputeRequiredForce({}, {}, 0.1f), {1, 0, -2});
}

// Both controllers take the same first step, then one of them is given three unusable ones. Equal
// forces afterwards, 16 + 0.18 + 50 on x, show that neither the integral nor the last error was
// touched: had the error of 3 been remembered, the last term would be -50.
TEST(PidVector3Controller, StepOfZeroOrLessGivesProportionalAndIntegralAndKeepsItsMemory) {
  PidVector3Controller steady(PidGains::Default());
  PidVector3Controller interrupted(PidGains::Default());
  steady.ComputeRequiredForce({}, {1, 0, 0}, 0.02f);
  interrupted.ComputeRequiredForce({}, {1, 0, 0}, 0.02f);

  // Integral 0.02 times I 3 plus e 3 times P 8; nothing divides by the step.
  ExpectVectorEq(interrupted.ComputeRequiredForce({}, {3, 0, 0}, 0), {24.06f, 0, 0});
  ExpectVectorEq(interrupted.ComputeRequiredForce({}, {3, 0, 0}, -0.02f), {24.06f, 0, 0});
  // NaN fails every ordering comparison, so a guard written as "step <= 0" would let it through.
  const Vector3 nanStep = interrupted.ComputeRequiredForce({}, {3, 0, 0}, std::nanf(""));
  EXPECT_TRUE(engine::IsFinite(nanStep));

  // The next real step carries on exactly as if the bad steps never happened.
  ExpectVectorEq(interrupted.ComputeRequiredForce({}, {2, 0, 0}, 0.02f),
                 steady.ComputeRequiredForce({}, {2, 0, 0}, 0.02f));
}

}  // namespace
