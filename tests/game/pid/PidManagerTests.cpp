/*
 * Exercises the manager that passes jump and move commands to a list of goals, swings the goals
 * about a pivot, and links goals to the control targets of the same type. The command and turning
 * tests run in a live engine: goals are built in code, one frame lets them start, and a command is
 * then judged by what it did to their bodies or to the manager's heading. The pairing tests use a
 * scene that does not run, so only the resulting lists and links are checked. Goals have to be
 * added before the frame that starts them, since whether a goal is airborne is judged against its
 * start height.
 */
#include "game/pid/PidManager.h"

#include "engine/data/AuthoringCommands.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using engine::RigidBody;
using engine::Vector2;
using engine::Vector3;
using NewGame::PidControlTarget;
using NewGame::PidControlTargetType;
using NewGame::PidGoal;
using NewGame::PidManager;
using testing_support::QuietLog;
using testing_support::TestEngine;
using Type = NewGame::PidControlTargetType;

namespace {

/// A manager with goals that hover at height 1, one physics step per frame.
class PidManagerTest : public ::testing::Test {
 protected:
  // The frame length enters the expected angles below, because turning eases by the lerp speed
  // times this step. It must also be declared before the manager, whose initialiser uses it.
  TestEngine t{0.02};
  PidManager& manager = t.scene().CreateObject("Manager").AddComponent<PidManager>();

  // Lists the goal with the manager directly, without the pairing step. Goals stand in the list in
  // the order of the calls, and the by-type test depends on that. The tests step one frame
  // afterwards so that the goal has started before a command reaches it.
  PidGoal& AddGoal(Type type, Vector3 position = {0, 1, 0}) {
    auto& object = t.scene().CreateObject("Goal");
    object.transform().SetPosition(position);
    // With gravity on, the body would fall during the stepped frames, and neither its height nor a
    // velocity of exactly zero could be relied on.
    object.AddComponent<RigidBody>().SetUseGravity(false);
    auto& goal = object.AddComponent<PidGoal>();
    goal.type = type;
    manager.goals.emplace_back(&goal);
    return goal;
  }
  /// Lifts a started goal above its start height, so that it is airborne at the next kick.
  void Lift(PidGoal& goal) { goal.Rigidbody()->SetPosition(goal.transform().position() + Vector3{0, 0.5f, 0}); }
  // Read straight after a command, with no frame in between: a jump changes the body's velocity at
  // once.
  static float UpSpeed(PidGoal& goal) { return goal.Rigidbody()->velocity().y; }
};

// The airborne goal is listed first on purpose. A manager that gave up at the first refusal would
// return false here and leave the two hovering goals at speed 0.
TEST_F(PidManagerTest, WholeJumpAsksEveryGoalAndSucceedsIfAnyJumped) {
  PidGoal& airborne = AddGoal(Type::Head);
  PidGoal& hovering = AddGoal(Type::Spine);
  PidGoal& alsoHovering = AddGoal(Type::HipCenter);
  t.StepFrames(1);
  Lift(airborne);
  EXPECT_TRUE(manager.TryWholeJump(2));
  EXPECT_EQ(UpSpeed(airborne), 0);
  EXPECT_NEAR(UpSpeed(hovering), 2, 1e-5f);
  EXPECT_NEAR(UpSpeed(alsoHovering), 2, 1e-5f);
}

// Covers both ways to fail: an empty list, and a list whose single goal hangs 0.5 above its start
// height. The goal is added only after the empty list has been tried, so one manager goes through
// both states.
TEST_F(PidManagerTest, WholeCommandsOnNoGoalsOrOnlyAirborneOnesFail) {
  t.StepFrames(1);
  EXPECT_FALSE(manager.TryWholeJump(2));
  EXPECT_FALSE(manager.TryMoveAll({1, 0, 0}, 2));
  PidGoal& goal = AddGoal(Type::Head);
  t.StepFrames(1);
  Lift(goal);
  EXPECT_FALSE(manager.TryWholeJump(2));
  EXPECT_FALSE(manager.TryMoveAll({1, 0, 0}, 2));
}

// The direction (0, 0, -5) shrinks to (0, 0, -1) and is multiplied by the speed 3, which gives -3.
// Without normalising, the goals would move at -15.
TEST_F(PidManagerTest, MoveAllPushesEveryHoveringGoalAlongTheNormalisedDirection) {
  PidGoal& a = AddGoal(Type::LeftFoot);
  PidGoal& b = AddGoal(Type::RightFoot);
  t.StepFrames(1);
  EXPECT_TRUE(manager.TryMoveAll({0, 0, -5}, 3));
  EXPECT_NEAR(a.Rigidbody()->velocity().z, -3, 1e-5f);
  EXPECT_NEAR(b.Rigidbody()->velocity().z, -3, 1e-5f);
}

// Only the first listed goal of the type is asked. It is airborne and refuses, so the call fails
// although the second head goal hovers and could obey. A type with no goal in the list fails as
// well.
TEST_F(PidManagerTest, ByTypeCommandsStopAtTheFirstGoalOfTheType) {
  AddGoal(Type::Spine);
  PidGoal& first = AddGoal(Type::Head);
  PidGoal& second = AddGoal(Type::Head);
  t.StepFrames(1);
  Lift(first);
  EXPECT_FALSE(manager.TryJumpByType(Type::Head, 2));
  EXPECT_FALSE(manager.TryMoveByType(Type::Head, {1, 0, 0}, 2));
  manager.ForceJumpByType(Type::Head, 2);  // the airborne goal still refuses
  // An exact zero shows that none of the three calls above fell through to the second goal.
  EXPECT_EQ(second.Rigidbody()->velocity(), Vector3::zero());
  EXPECT_EQ(first.Rigidbody()->velocity(), Vector3::zero());
  EXPECT_FALSE(manager.TryJumpByType(Type::RightWrist, 2));

  // The spine goal takes both commands without a frame in between, so a sideways push does not
  // make it count as airborne.
  EXPECT_TRUE(manager.TryMoveByType(Type::Spine, {1, 0, 0}, 2));
  EXPECT_TRUE(manager.TryJumpByType(Type::Spine, 2));
}

// The counterpart to the refusal above: a goal that hovers takes the given speed.
TEST_F(PidManagerTest, ForceJumpByTypeJumpsAHoveringGoal) {
  PidGoal& goal = AddGoal(Type::LeftHand);
  t.StepFrames(1);
  manager.ForceJumpByType(Type::LeftHand, 1.5f);
  EXPECT_NEAR(UpSpeed(goal), 1.5f, 1e-5f);
}

// The null entry stands ahead of the real goal, so the command has to step over it and carry on,
// not stop there.
TEST_F(PidManagerTest, EmptyGoalEntriesAreSkippedByTheCommands) {
  manager.goals.emplace_back(nullptr);
  PidGoal& goal = AddGoal(Type::Head);
  t.StepFrames(1);
  EXPECT_TRUE(manager.TryWholeJump(1));
  EXPECT_NEAR(UpSpeed(goal), 1, 1e-5f);
}

// Switching off comes first so that the second half proves something: the targets are known to be
// off when they are switched on again.
TEST_F(PidManagerTest, EnablePidControlTargetsSwitchesEveryTarget) {
  for (int i = 0; i < 2; ++i) {
    auto& object = t.scene().CreateObject("Part");
    object.AddComponent<RigidBody>();
    manager.controlTargets.emplace_back(&object.AddComponent<PidControlTarget>());
  }
  manager.EnablePidControlTargets(false);
  for (auto& target : manager.ControlTargets()) EXPECT_FALSE(target->enabled());
  manager.EnablePidControlTargets(true);
  for (auto& target : manager.ControlTargets()) EXPECT_TRUE(target->enabled());
}

// ---------------------------------------------------------------------------
// Turning the goals about the pivot.

class PidManagerTurn : public PidManagerTest {
 protected:
  // Placed away from the origin, so that a turn about the world origin would put the goals
  // somewhere else and be noticed.
  engine::SceneObject& pivot = t.scene().CreateObject("Pivot");
  void SetUp() override {
    pivot.transform().SetPosition({2, 0, 3});
    manager.rotationAxisTransform = &pivot.transform();
  }
};

// One or two steering inputs and the heading they should end at. The first input is used only when
// turnFirst is set. PrintTo makes gtest show the case by its name instead of its raw bytes.
struct OppositeCase {
  const char* name;
  bool turnFirst;
  Vector2 first;  // sets the current heading
  Vector2 second;
  float expected;
  friend void PrintTo(const OppositeCase& c, std::ostream* os) { *os << c.name; }
};

// Takes the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class PidManagerOpposite : public PidManagerTurn, public ::testing::WithParamInterface<OppositeCase> {};

// A difference of exactly half a turn could go either way, and the manager adds 180 whatever its
// sign. From 90 to a target of -90 it ends at 90 + 180 = 270; from -90 to a target of 90 it ends
// at 90.
TEST_P(PidManagerOpposite, HeadingExactlyOppositeIsTakenAsAHalfTurnUpwards) {
  const OppositeCase c = GetParam();
  manager.rotationLerpSpeed = 50;  // 50 * 0.02: the heading jumps to the target at once
  // A goal is needed even though only the heading is read, since the manager does not turn while
  // its list is empty.
  AddGoal(Type::Head, {2, 1, 4});
  t.StepFrames(1);
  if (c.turnFirst) manager.RotatePidRigidbodies(c.first);
  manager.RotatePidRigidbodies(c.second);
  EXPECT_FLOAT_EQ(manager.currentRotationAngle(), c.expected);
}

// Heading atan2(-x, y): (0, -1) has -x = -0 and gives -180; (-0, -1) gives +180.
INSTANTIATE_TEST_SUITE_P(
    Cases, PidManagerOpposite,
    ::testing::Values(OppositeCase{"MinusHalfTurnFromZero", false, {}, {0, -1}, 180},
                      OppositeCase{"PlusHalfTurnFromZero", false, {}, {-0.0f, -1}, 180},
                      OppositeCase{"MinusHalfTurnFromNinety", true, {-1, 0}, {1, 0}, 270},  // not wrapped
                      OppositeCase{"PlusHalfTurnFromMinusNinety", true, {1, 0}, {-1, 0}, 90}),
    [](const ::testing::TestParamInfo<OppositeCase>& info) { return std::string(info.param.name); });

// The goal starts at (0, 1, 1) from the pivot. Turning to face +x carries that offset to (1, 1,
// 0), so the goal lands at (3, 1, 3) with its height unchanged.
TEST_F(PidManagerTurn, GoalsSwingAboutThePivotTowardsTheSteeringDirection) {
  manager.rotationLerpSpeed = 50;
  PidGoal& front = AddGoal(Type::Head, {2, 1, 4});  // 1 m in front (+z) of the pivot
  t.StepFrames(1);
  manager.RotatePidRigidbodies({1, 0});  // steer to +x
  EXPECT_FLOAT_EQ(manager.currentRotationAngle(), -90);
  t.StepFrames(1);  // the move lands at the next physics step
  const Vector3 p = front.transform().position();
  EXPECT_NEAR(p.x, 3, 1e-4f);
  EXPECT_NEAR(p.y, 1, 1e-4f);
  EXPECT_NEAR(p.z, 3, 1e-4f);
}

// Each call covers a tenth of what is left, not a tenth of the whole turn: 90 * 0.1 = 9 first,
// then 81 * 0.1 = 8.1 more, which makes 17.1. The lerp speed is left at its default, so changing
// that default changes these numbers.
TEST_F(PidManagerTurn, HeadingEasesByTheLerpSpeedTimesThePhysicsStep) {
  AddGoal(Type::Head, {2, 1, 4});
  t.StepFrames(1);
  manager.RotatePidRigidbodies({-1, 0});  // target +90; t = 5 * 0.02 = 0.1
  EXPECT_FLOAT_EQ(manager.currentRotationAngle(), 9);
  manager.RotatePidRigidbodies({-1, 0});
  EXPECT_FLOAT_EQ(manager.currentRotationAngle(), 9 + 81 * 0.1f);
}

TEST_F(PidManagerTurn, ShortInputsMissingPivotOrNoGoalsDoNotTurn) {
  manager.rotationLerpSpeed = 50;
  t.StepFrames(1);
  manager.RotatePidRigidbodies({-1, 0});  // no goals yet
  EXPECT_EQ(manager.currentRotationAngle(), 0);

  AddGoal(Type::Head, {2, 1, 4});
  t.StepFrames(1);
  manager.RotatePidRigidbodies({-0.0999f, 0});
  EXPECT_EQ(manager.currentRotationAngle(), 0);
  manager.RotatePidRigidbodies({-0.1f, 0});
  EXPECT_FLOAT_EQ(manager.currentRotationAngle(), 90);

  manager.rotationAxisTransform = nullptr;
  manager.RotatePidRigidbodies({1, 0});
  EXPECT_FLOAT_EQ(manager.currentRotationAngle(), 90);
}

// ---------------------------------------------------------------------------
// Pairing, as authored in a scene that does not run.

struct Rig {
  // These members are built in the order they are declared and each uses ones above it, so they
  // cannot be reordered freely. The goals and the parts hang under separate objects, which lets a
  // test set either search root on its own.
  engine::Scene scene{nullptr, "rig", false};
  engine::SceneObject& root = scene.CreateObject("Rider");
  engine::SceneObject& goals = scene.CreateObject("Goals", &root.transform());
  engine::SceneObject& parts = scene.CreateObject("Parts", &root.transform());
  PidManager& manager = root.AddComponent<PidManager>();

  // Goals go under the goals object unless another parent is given; tests use that to nest one
  // goal below another or to place one outside the searched branch.
  PidGoal& Goal(Type type, engine::SceneObject* under = nullptr) {
    auto& goal = scene.CreateObject("G", &(under ? *under : goals).transform()).AddComponent<PidGoal>();
    goal.type = type;
    return goal;
  }
  PidControlTarget& Part(Type type) {
    auto& target = scene.CreateObject("P", &parts.transform()).AddComponent<PidControlTarget>();
    target.type = type;
    return target;
  }
};

// The goals are collected depth first: the foot goal hangs under the head goal and so comes before
// the hip, although it was created later. The parts are created in a different order from the
// goals, so the links can only be right if they are matched by type. The spine part stays without
// a goal because the only spine goal sits below an inactive object.
TEST(PidManagerPairing, GivesEachGoalToTheFirstTargetOfItsTypeInHierarchyOrder) {
  Rig rig;
  PidGoal& head = rig.Goal(Type::Head);
  PidGoal& hip = rig.Goal(Type::HipCenter);
  PidGoal& nested = rig.Goal(Type::LeftFoot, &head.object());
  auto& hidden = rig.scene.CreateObject("Hidden", &rig.goals.transform());
  hidden.SetActive(false);
  rig.Goal(Type::Spine, &hidden);
  PidControlTarget& hipPart = rig.Part(Type::HipCenter);
  PidControlTarget& headPart = rig.Part(Type::Head);
  PidControlTarget& footPart = rig.Part(Type::LeftFoot);
  PidControlTarget& spinePart = rig.Part(Type::Spine);
  rig.manager.goalsRoot = &rig.goals;
  rig.manager.pidControlTargetRoot = &rig.parts;

  rig.manager.FindGoalsAndTargets();

  ASSERT_EQ(rig.manager.Goals().size(), 3u);  // the inactive one is skipped
  EXPECT_EQ(rig.manager.Goals()[0], &head);
  EXPECT_EQ(rig.manager.Goals()[1], &nested);
  EXPECT_EQ(rig.manager.Goals()[2], &hip);
  ASSERT_EQ(rig.manager.ControlTargets().size(), 4u);
  EXPECT_EQ(headPart.goal, &head);
  EXPECT_EQ(hipPart.goal, &hip);
  EXPECT_EQ(footPart.goal, &nested);
  EXPECT_EQ(spinePart.goal, nullptr);
}

// Each goal goes to the first target of its type, so the later head goal replaces the earlier one
// there, and the second target is not written at all. The goal called elsewhere hangs directly
// under the rider, outside the goals root, so it is not collected.
TEST(PidManagerPairing, SharedTypeGivesTheFirstTargetTheLaterGoalAndLeavesTheSecondAsItWas) {
  Rig rig;
  rig.Goal(Type::Head);
  PidGoal& laterHead = rig.Goal(Type::Head);
  PidControlTarget& firstPart = rig.Part(Type::Head);
  PidControlTarget& secondPart = rig.Part(Type::Head);
  PidGoal& elsewhere = rig.Goal(Type::Spine, &rig.root);
  secondPart.goal = &elsewhere;
  rig.manager.goalsRoot = &rig.goals;
  rig.manager.pidControlTargetRoot = &rig.parts;

  rig.manager.FindGoalsAndTargets();

  EXPECT_EQ(firstPart.goal, &laterHead);
  EXPECT_EQ(secondPart.goal, &elsewhere);
}

// With no goals root the hand-made list stays as it is and the stray head goal is not picked up.
// The list of targets is still gathered from its own root.
TEST(PidManagerPairing, EmptyGoalsRootKeepsTheGoalsAndPairsThemWithTheNewTargets) {
  Rig rig;
  PidGoal& kept = rig.Goal(Type::RightKnee);
  rig.Goal(Type::Head);  // under the goals object, but not listed
  rig.manager.goals = {&kept};
  PidControlTarget& knee = rig.Part(Type::RightKnee);
  rig.manager.pidControlTargetRoot = &rig.parts;

  rig.manager.FindGoalsAndTargets();

  ASSERT_EQ(rig.manager.Goals().size(), 1u);
  EXPECT_EQ(rig.manager.Goals()[0], &kept);
  ASSERT_EQ(rig.manager.ControlTargets().size(), 1u);
  EXPECT_EQ(knee.goal, &kept);
}

// The command is run on the parent of the rider, so it has to search downwards for the manager. On
// an object without one it returns false and logs an error that names the object.
TEST(PidManagerPairing, AuthoringCommandPairsTheManagersBelowTheChosenObject) {
  Rig rig;
  PidGoal& head = rig.Goal(Type::Head);
  PidControlTarget& part = rig.Part(Type::Head);
  rig.manager.goalsRoot = &rig.goals;
  rig.manager.pidControlTargetRoot = &rig.parts;
  auto& top = rig.scene.CreateObject("Top");
  rig.root.transform().SetParent(&top.transform());

  ASSERT_TRUE(engine::AuthoringCommands::Has("Find Goals and Targets"));
  EXPECT_TRUE(engine::AuthoringCommands::Run("Find Goals and Targets", top));
  EXPECT_EQ(part.goal, &head);

  QuietLog log;
  auto& bare = rig.scene.CreateObject("Bare");
  EXPECT_FALSE(engine::AuthoringCommands::Run("Find Goals and Targets", bare));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[PidManager] Bare: no PidManager"));
}

}  // namespace
