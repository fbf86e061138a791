/*
 * Steps goals and the body parts that follow them in frames of 0.02 s and compares their motion
 * with values worked out by hand. A goal keeps its start height, takes kicks while it is at or
 * below it, flies under gravity and is frozen once it is back down. A control target pulls its own
 * RigidBody towards its goal with the force of a PID controller. Physics runs before the goals'
 * update within a frame, so the tests step one frame before the first kick and read landings after
 * the update.
 */
#include "game/pid/PidControlTarget.h"
#include "game/pid/PidGoal.h"

#include "engine/physics/RigidBody.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <ostream>

using engine::RigidBody;
using engine::Vector3;
using NewGame::PidControlTarget;
using NewGame::PidGains;
using NewGame::PidGoal;
using NewGame::PidVector3Controller;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

// In m/s²; it has to match the engine's gravity, or the expected flight time below is wrong.
constexpr float kGravity = 9.81f;

/// One physics step per frame, so a frame is one 0.02 s step followed by the goals' frame update.
class PidGoalTest : public ::testing::Test {
 protected:
  TestEngine t{0.02};

  /// A goal standing still (gravity off until its first frame decides) at `position`.
  PidGoal& AddGoal(Vector3 position, float mass = 1, engine::Transform* parent = nullptr) {
    auto& object = t.scene().CreateObject("Goal", parent);
    // This is a world position even under a parent: with the parent at height 2 and the goal at 3,
    // the local start height is 1.
    object.transform().SetPosition(position);
    auto& body = object.AddComponent<RigidBody>();
    body.SetMass(mass);
    body.SetUseGravity(false);
    return object.AddComponent<PidGoal>();
  }
  static RigidBody& Body(PidGoal& goal) { return *goal.Rigidbody(); }
};

TEST_F(PidGoalTest, GoalExactlyAtItsStartHeightHoversAndTakesAJump) {
  PidGoal& goal = AddGoal({0, 1, 0});
  t.StepFrames(1);
  // With gravity off, a sideways velocity leaves the height untouched to the last bit, so the
  // boundary itself is tested.
  Body(goal).SetVelocity({2, 0, 0});
  t.StepFrames(1);
  // Sideways motion keeps it at exactly the start height, where the frame update freezes it.
  EXPECT_EQ(goal.transform().position().y, 1);
  EXPECT_EQ(Body(goal).velocity(), Vector3::zero());
  EXPECT_FALSE(Body(goal).useGravity());
  EXPECT_TRUE(goal.TryJump(3));
  // The jump has to switch gravity back on, or the frozen goal would rise without ever coming
  // down.
  EXPECT_TRUE(Body(goal).useGravity());
}

TEST_F(PidGoalTest, JumpPowerIsASpeedWhateverTheGoalWeighs) {
  for (float mass : {0.25f, 1.0f, 40.0f}) {
    // Goals of earlier passes stay in the scene, so the mass doubles as an x position that keeps
    // them apart.
    PidGoal& goal = AddGoal({mass, 1, 0}, mass);
    t.StepFrames(1);
    ASSERT_TRUE(goal.TryJump(4));
    // Taken as an impulse, 4 would give 16 m/s at 0.25 kg and 0.1 m/s at 40 kg.
    EXPECT_NEAR(Body(goal).velocity().y, 4, 1e-4f) << "mass " << mass;
  }
}

TEST_F(PidGoalTest, TwoKicksInOneFrameBothApply) {
  PidGoal& goal = AddGoal({0, 1, 0});
  t.StepFrames(1);
  EXPECT_TRUE(goal.TryJump(2));
  EXPECT_TRUE(goal.TryMove({0, 0, 10}, 3));  // any length: the direction is normalised
  // No physics step has run since the first jump, so the goal is still at its start height and may
  // be kicked again. Kicks add up: 2 + 1 upward, beside 3 along z.
  EXPECT_TRUE(goal.TryJump(1));
  const Vector3 v = Body(goal).velocity();
  EXPECT_NEAR(v.x, 0, 1e-5f);
  EXPECT_NEAR(v.y, 3, 1e-5f);
  EXPECT_NEAR(v.z, 3, 1e-5f);
}

TEST_F(PidGoalTest, MoveWithAZeroDirectionSucceedsAndOnlySwitchesGravityOn) {
  PidGoal& goal = AddGoal({0, 1, 0});
  t.StepFrames(1);
  EXPECT_TRUE(goal.TryMove(Vector3::zero(), 5));
  // A zero direction has to normalise to zero; a division by its length would put NaN into the
  // velocity.
  EXPECT_EQ(Body(goal).velocity(), Vector3::zero());
  EXPECT_TRUE(Body(goal).useGravity());
}

TEST_F(PidGoalTest, AirborneGoalRefusesKicksUntilItIsBackDown) {
  PidGoal& goal = AddGoal({0, 1, 0});
  t.StepFrames(1);
  ASSERT_TRUE(goal.TryJump(3));
  // One step at about 3 m/s lifts the goal some 0.06 m, enough to count as airborne.
  t.StepFrames(1);
  const Vector3 before = Body(goal).velocity();
  EXPECT_FALSE(goal.TryJump(3));
  EXPECT_FALSE(goal.TryMove({1, 0, 0}, 3));
  EXPECT_EQ(Body(goal).velocity(), before);

  t.StepSeconds(1);  // a 3 m/s hop lasts about 0.61 s
  // The goal is stopped after the step that crosses the start height, so it may rest slightly
  // below it, and that still allows a kick.
  EXPECT_LE(goal.transform().position().y, 1);
  EXPECT_EQ(Body(goal).velocity(), Vector3::zero());
  EXPECT_TRUE(goal.TryJump(3));
}

TEST_F(PidGoalTest, JumpAndMoveTogetherFlyABallisticArcThatStopsAtTheStartHeight) {
  PidGoal& goal = AddGoal({0, 1, 0});
  t.StepFrames(1);
  const float up = 3, sideways = 2;
  goal.TryJump(up);
  goal.TryMove({1, 0, 0}, sideways);
  t.StepSeconds(1.5);
  // Flight time 2 * up / g; the landing frame may add up to a step of travel.
  const float flight = 2 * up / kGravity;
  const Vector3 p = goal.transform().position();
  // The flight takes 6 / 9.81 = 0.61 s, which gives 1.22 m. The tolerance of 0.06 m is one and a
  // half steps of sideways travel.
  EXPECT_NEAR(p.x, sideways * flight, sideways * 0.03f);
  // Falling at about 3 m/s covers 0.06 m in a step, so the goal can come to rest that far under
  // its start height.
  EXPECT_NEAR(p.y, 1, 0.1f);
  EXPECT_EQ(Body(goal).velocity(), Vector3::zero());
}

struct PinCase {
  const char* name;
  bool isForceReset;
  float parentHeight;
  float expectedHeight;
  // GoogleTest finds this through the argument's type and shows the case name instead of the raw
  // bytes.
  friend void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }
};

class PidGoalPushedDown : public PidGoalTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PidGoalPushedDown, StaysFrozenOrIsPinnedToItsLocalStartHeight) {
  const PinCase c = GetParam();
  auto& parent = t.scene().CreateObject("Body");
  parent.transform().SetPosition({0, c.parentHeight, 0});
  PidGoal& goal = AddGoal({0, c.parentHeight + 1, 0}, 1, &parent.transform());
  goal.isForceReset = c.isForceReset;
  t.StepFrames(1);
  // This puts the goal 0.75 below its start height. In the raised case it started at 3 and is
  // pushed to 2.25, yet the pin takes it to 1.
  Body(goal).SetPosition({0.5f, c.parentHeight + 0.25f, 0});
  t.StepFrames(3);
  EXPECT_FLOAT_EQ(goal.transform().position().y, c.expectedHeight);
  // Neither case corrects the sideways push: the pin changes the height alone.
  EXPECT_FLOAT_EQ(goal.transform().position().x, 0.5f);
  EXPECT_EQ(Body(goal).velocity(), Vector3::zero());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PidGoalPushedDown,
    ::testing::Values(PinCase{"StaysWhereItWasPushed", false, 0, 0.25f},
                      PinCase{"IsPinnedBackUp", true, 0, 1},
                      // The pin uses the local start height as a world height: below a raised
                      // parent it pins the goal lower still.
                      PinCase{"IsPinnedToTheLocalHeightUnderARaisedParent", true, 2, 1}),
    [](const ::testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

TEST(PidGoal, GoalWithoutARigidBodySaysSoAndRefusesKicks) {
  QuietLog log;
  TestEngine t;
  auto& goal = t.scene().CreateObject("Loose").AddComponent<PidGoal>();
  t.StepFrames(2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[PidGoal] Loose: no RigidBody"));
  // Without a body there is nothing to kick, so the calls answer false, the same as for an
  // airborne goal.
  EXPECT_FALSE(goal.TryJump(1));
  EXPECT_FALSE(goal.TryMove({1, 0, 0}, 1));
}

// ---------------------------------------------------------------------------

/// A body part and its goal, one physics step per frame, both free of gravity.
class PidControlTargetTest : public ::testing::Test {
 protected:
  TestEngine t{0.02};
  PidGoal* goal = nullptr;
  PidControlTarget* target = nullptr;
  RigidBody* part = nullptr;

  // Call this before using goal, target or part, which are null until then. Each body is added
  // before the component that works on it, and the mass applies to the part only.
  void Build(Vector3 partAt, Vector3 goalAt, float mass = 1) {
    auto& goalObject = t.scene().CreateObject("Goal");
    goalObject.transform().SetPosition(goalAt);
    goalObject.AddComponent<RigidBody>().SetUseGravity(false);
    goal = &goalObject.AddComponent<PidGoal>();
    auto& partObject = t.scene().CreateObject("Part");
    partObject.transform().SetPosition(partAt);
    part = &partObject.AddComponent<RigidBody>();
    part->SetMass(mass);
    part->SetUseGravity(false);
    target = &partObject.AddComponent<PidControlTarget>();
    target->SetGoal(goal);
  }
};

TEST_F(PidControlTargetTest, PullsItsBodyWithTheControllersForceAppliedOverTheStep) {
  Build({0, 0, 0}, {1, 0, 0}, 2);
  t.StepFrames(1);
  // First step: 8 + 0.06 + 50 = 58.06 N on 2 kg for 0.02 s.
  EXPECT_NEAR(part->velocity().x, 58.06f / 2 * 0.02f, 1e-4f);
  EXPECT_NEAR(part->velocity().y, 0, 1e-6f);
}

TEST_F(PidControlTargetTest, WithoutAGoalOrWhileDisabledItPullsNothing) {
  Build({0, 0, 0}, {1, 0, 0});
  target->SetGoal(nullptr);
  t.StepFrames(3);
  EXPECT_EQ(part->velocity(), Vector3::zero());
  target->SetGoal(goal);
  // Disabled before the next frame, so no step runs with both a goal and an enabled target, and
  // zero velocity remains the right answer.
  target->SetEnabled(false);
  t.StepFrames(3);
  EXPECT_EQ(part->velocity(), Vector3::zero());
}

TEST_F(PidControlTargetTest, ControllerTakesTheGainsAtStartAndKeepsThem) {
  Build({0, 0, 0}, {1, 0, 0});
  target->pidGains = PidGains(1, 0, 0, 2);
  t.StepFrames(1);
  target->pidGains = PidGains(0, 0, 0, 0);
  // P() includes the multiplier: 1 * 2 = 2. The controller holds its own gains from the first
  // frame, so zeroing the component's gains later does not reach it.
  EXPECT_FLOAT_EQ(target->pidController.PidGains.P(), 2);
  EXPECT_FLOAT_EQ(target->PidGains().multiplier, 0);
}

TEST_F(PidControlTargetTest, UnpairingKeepsTheIntegralForTheNextGoal) {
  // A kinematic part does not move, so the controller sees the same error every step.
  Build({0, 0, 0}, {0, 0, 1});
  part->SetIsKinematic(true);
  PidVector3Controller reference(PidGains::Default());
  t.StepFrames(5);
  target->SetGoal(nullptr);
  t.StepFrames(5);
  target->SetGoal(goal);
  t.StepFrames(1);
  // Six steps match the five before the unpairing and the one after it. The five frames without a
  // goal must add nothing, and a cleared integral would leave only one step's worth.
  for (int i = 0; i < 6; ++i) reference.ComputeRequiredForce({}, {0, 0, 1}, 0.02f);

  // A copy, so asking for one more force does not advance the component's own controller.
  PidVector3Controller carriedOn = target->pidController;
  const Vector3 expected = reference.ComputeRequiredForce({}, {0, 0, 1}, 0.02f);
  const Vector3 actual = carriedOn.ComputeRequiredForce({}, {0, 0, 1}, 0.02f);
  EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST(PidControlTarget, PartWithoutARigidBodySaysSoAndDoesNothing) {
  QuietLog log;
  TestEngine t;
  auto& target = t.scene().CreateObject("Arm").AddComponent<PidControlTarget>();
  auto& goalObject = t.scene().CreateObject("Goal");
  goalObject.transform().SetPosition({0, 0, 1});
  target.SetGoal(&goalObject.AddComponent<PidGoal>());
  t.StepFrames(3);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[PidControlTarget] Arm: no RigidBody"));
  // The part has a goal but no body, so each step must return early instead of using the missing
  // body.
  EXPECT_EQ(log.Count(engine::LogLevel::Exception), 0);
}

}  // namespace
