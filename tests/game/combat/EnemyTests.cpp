/*
 * Runs the enemies and their manager against the player's rig in a small hand-built scene,
 * stepping frames and then reading goal velocities, turn angles and the level's state. Foot
 * soldiers come from AddSoldier, while the rider fixture wires a horse, a rider and a mount as
 * members. Both hang under the manager's transform and report through the rig's level. Enemies
 * must exist before the first frame, when the manager starts looking at them, and a death reaches
 * the level one frame late because the manager updates before its soldiers do.
 */
#include "game/combat/EnemyManager.h"
#include "game/combat/Enemy_Cavalry.h"
#include "game/combat/Enemy_Zako.h"

#include "engine/anim/Animator.h"
#include "game/ragdoll/ActiveRagdoll.h"
#include "tests/game/combat/CombatRigs.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using combat_testing::AddGoal;
using combat_testing::Land;
using combat_testing::RiderRig;
using engine::LogLevel;
using engine::Vector3;
using NewGame::Level;
using NewGame::PidControlTargetType;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// The player's rig with its anchor at the origin, and the enemies' level parts.
class EnemyTest : public ::testing::Test {
 protected:
  // Members are built in this order and torn down in reverse, so the log exists before the engine
  // and outlives it, and the rig and the manager can use the scene of `t`.
  QuietLog log;
  TestEngine t{0.02};
  RiderRig rig{t.scene()};
  NewGame::EnemyManager& manager = t.scene().CreateObject("Enemies").AddComponent<NewGame::EnemyManager>();

  // Plain pointers into the scene, which owns the objects: once a soldier's object is destroyed,
  // its entries here must not be used.
  struct Soldier {
    NewGame::Enemy_Zako* zako;
    NewGame::PidGoal* goal;
    NewGame::PidControlTarget* target;
    engine::Animator* animator;
    Rellis::ActiveRagdoll* ragdoll;
  };

  /// A foot soldier whose centre body stands at `position`, its goal hovering there.
  Soldier AddSoldier(const char* name, Vector3 position) {
    auto& pid = t.scene().CreateObject("Pid").AddComponent<NewGame::PidManager>();
    pid.rotationAxisTransform = &t.scene().CreateObject("Pivot").transform();
    pid.rotationAxisTransform->SetPosition(position);
    // The goal is made before the soldier that commands it, so that its own update comes first in
    // each frame. It starts 0.5 m along +z from the pivot.
    NewGame::PidGoal& goal = AddGoal(t.scene(), pid, PidControlTargetType::HipCenter, position + Vector3{0, 0, 0.5f});
    auto& object = t.scene().CreateObject(name, &manager.transform());
    auto& zako = object.AddComponent<NewGame::Enemy_Zako>();
    zako.ownership = NewGame::OwnershipType::Enemy;
    auto& centre = t.scene().CreateObject("Hips", &object.transform());
    centre.transform().SetPosition(position);
    auto& body = centre.AddComponent<engine::RigidBody>();
    // Without gravity the centre stays where the test put it, so the direction to the player is
    // known exactly.
    body.SetUseGravity(false);
    auto& target = centre.AddComponent<NewGame::PidControlTarget>();
    // The limp test watches this target: it is switched off some time after the soldier's death.
    pid.controlTargets = {&target};
    zako.centerObjectRigidbody = &body;
    zako.pidManager = &pid;
    zako.activeRagdoll = &object.AddComponent<Rellis::ActiveRagdoll>();
    zako.animator = &t.scene().CreateObject("VirtualBody", &object.transform()).AddComponent<engine::Animator>();
    manager.level = &rig.level;
    return {&zako, &goal, &target, zako.animator.get(), zako.activeRagdoll.get()};
  }
};

// `push` is the velocity expected on the goal, in metres a second, and `turns` tells whether the
// soldier's heading should change at all.
struct ChaseCase {
  const char* name;
  Vector3 soldier;  // the player's anchor is at the origin
  bool turns;
  Vector3 push;
  friend void PrintTo(const ChaseCase& c, std::ostream* os) { *os << c.name; }
};

class EnemyChase : public EnemyTest, public ::testing::WithParamInterface<ChaseCase> {};

// The push is the offset to the anchor with its height dropped, brought to unit length. From {0,
// -3, 3} the offset is (0, 3, -3), flattened to (0, 0, -3), so the goal moves at (0, 0, -1). From
// 4 m away the speed is still 1, so distance does not scale it.
TEST_P(EnemyChase, AFootSoldierTurnsAndPushesHorizontallyTowardsThePlayersAnchor) {
  const ChaseCase c = GetParam();
  Soldier s = AddSoldier("Zako", c.soldier);
  t.StepFrames(2);
  const Vector3 v = s.goal->Rigidbody()->velocity();
  EXPECT_NEAR(v.x, c.push.x, 1e-4f);
  EXPECT_NEAR(v.y, 0, 1e-6f);
  EXPECT_NEAR(v.z, c.push.z, 1e-4f);
  // With the player straight above, the flattened offset has no length, hence no heading: the
  // angle must stay exactly zero and the velocity must not become NaN.
  EXPECT_EQ(s.zako->pidManager->currentRotationAngle() != 0, c.turns);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, EnemyChase,
    ::testing::Values(ChaseCase{"PlayerToTheWest", {4, 0, 0}, true, {-1, 0, 0}},
                      ChaseCase{"PlayerAboveAndToTheSouth", {0, -3, 3}, true, {0, 0, -1}},
                      ChaseCase{"PlayerStraightAbove", {0, -5, 0}, false, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyTest, TheLevelCompletesTheFrameAfterTheLastEnemysDeathAndADeadSoldierGoesLimp) {
  Soldier first = AddSoldier("Zako1", {3, 0, 0});
  Soldier second = AddSoldier("Zako2", {-3, 0, 0});
  t.StepFrames(1);
  // Takes the whole health of 100. The five frames that follow show that one death is not enough
  // while another enemy lives.
  first.zako->TakeDamage(100);
  t.StepFrames(5);
  EXPECT_EQ(rig.level.CurrentState(), Level::State::Playing);

  // More damage than health leaves it at -50, which must count as dead just as zero does.
  second.zako->TakeDamage(150);
  t.StepFrames(1);  // the manager looked before the soldier's own update set its dead flag
  EXPECT_EQ(rig.level.CurrentState(), Level::State::Playing);
  t.StepFrames(1);
  EXPECT_EQ(rig.level.CurrentState(), Level::State::Completed);

  // Completing the level does not itself make the body limp: one frame after the dead flag was
  // set, the soldier is still under control.
  EXPECT_TRUE(second.target->enabled());
  EXPECT_TRUE(second.animator->object().activeSelf());
  // Twenty frames of 0.02 s on top of the one already run since the death make 0.42 s, just past
  // the delay.
  t.StepFrames(20);  // 0.4 s after its death
  EXPECT_FALSE(second.target->enabled());
  EXPECT_FALSE(second.ragdoll->enabled());
  EXPECT_FALSE(second.animator->object().activeSelf());
  EXPECT_EQ(log.Count(LogLevel::Exception), 0);
}

TEST_F(EnemyTest, ADestroyedEnemyCountsAsDead) {
  Soldier first = AddSoldier("Zako1", {3, 0, 0});
  Soldier second = AddSoldier("Zako2", {-3, 0, 0});
  t.StepFrames(1);
  // The frame before this lets the manager gather both soldiers, so the first is an entry that has
  // vanished without ever taking damage, not an enemy the manager never saw.
  t.scene().Destroy(first.zako->object());
  t.StepFrames(2);
  EXPECT_EQ(rig.level.CurrentState(), Level::State::Playing);
  second.zako->TakeDamage(100);
  t.StepFrames(2);
  EXPECT_EQ(rig.level.CurrentState(), Level::State::Completed);
}

TEST_F(EnemyTest, AManagerWithoutEnemiesCompletesAtOnce) {
  // AddSoldier normally sets this, and no soldier is added here.
  manager.level = &rig.level;
  t.StepFrames(1);
  EXPECT_EQ(rig.level.CurrentState(), Level::State::Completed);
}

/// An enemy rider 4 m east of the player, one goal each for horse and rider, a mount over both goals.
class EnemyRiderTest : public EnemyTest {
 protected:
  NewGame::PidManager& human = t.scene().CreateObject("RiderPid").AddComponent<NewGame::PidManager>();
  NewGame::PidManager& horse = t.scene().CreateObject("HorsePid").AddComponent<NewGame::PidManager>();
  // Both goals are declared ahead of the rider because member order is creation order, and goals
  // have to update before the fighter that commands them.
  NewGame::PidGoal& humanGoal = AddGoal(t.scene(), human, PidControlTargetType::Spine, {4, 2, 0});
  NewGame::PidGoal& horseGoal = AddGoal(t.scene(), horse, PidControlTargetType::HipCenter, {4, 1, 1});
  engine::SceneObject& object = t.scene().CreateObject("EnemyRider", &manager.transform());
  NewGame::Enemy_Cavalry& rider = object.AddComponent<NewGame::Enemy_Cavalry>();
  NewGame::Cavalry& mount = object.AddComponent<NewGame::Cavalry>();

  void SetUp() override {
    rider.humanPidManager = &human;
    rider.horsePidManager = &horse;
    rider.cavalry = &mount;
    // The horse's only goal is a HipCenter, so it does not match this jump type; the pushes
    // expected below must reach it all the same.
    rider.horseJumpTargetTypes = {PidControlTargetType::RightFoot};
    auto& centre = t.scene().CreateObject("Centre", &object.transform());
    // Due east of the player's anchor at the origin, so the way to the player is exactly -x.
    centre.transform().SetPosition({4, 1, 0});
    rider.centerObjectRigidbody = &centre.AddComponent<engine::RigidBody>();
    rider.centerObjectRigidbody->SetUseGravity(false);
    mount.rotationAxisTransform = &centre.transform();
    manager.level = &rig.level;
  }
  // Raises the body 1 m above its goal's transform and keeps it rising. Land undoes both the
  // height and the speed.
  void Lift(NewGame::PidGoal& goal) {
    goal.Rigidbody()->SetPosition(goal.transform().position() + Vector3{0, 1, 0});
    goal.Rigidbody()->SetVelocity({0, 0.5f, 0});
  }
};

// The odd first frame of 0.02 s makes the tick fall at 0.52 s, not at 0.5 s. A timer that kept the
// surplus, or that was not reset in the air, would fire within the four frames after landing, and
// the test would notice.
TEST_F(EnemyRiderTest, AtATickWithEveryBodyInTheAirItNeitherTurnsNorPushesButStillResetsItsTimer) {
  t.StepFrames(1);  // 0.02 s
  mount.pidRigidbodies = {horseGoal.Rigidbody()};
  t.clock().SetFrameSeconds(0.125);
  t.StepFrames(3);  // 0.395 s
  Lift(humanGoal);
  Lift(horseGoal);
  t.StepFrames(1);  // 0.52 s: the tick, with both goals in the air
  EXPECT_EQ(mount.currentRotationAngle(), 0);
  // Only x is checked, since Lift gave the body an upward speed of its own.
  EXPECT_NEAR(horseGoal.Rigidbody()->velocity().x, 0, 1e-6f);

  Land(humanGoal);
  Land(horseGoal);
  // 0.125 has an exact binary form, so four frames add up to 0.5 without rounding. Nothing may
  // happen yet: the timer has to pass the interval, not just reach it.
  t.StepFrames(4);  // exactly 0.5 s since the reset
  EXPECT_EQ(mount.currentRotationAngle(), 0);
  t.StepFrames(1);
  // Towards the player in the west: heading +90 degrees, eased by 5 per second over the 0.125 s
  // frame; pushes of 5 m/s.
  EXPECT_NEAR(mount.currentRotationAngle(), 90 * 5 * 0.125f, 1e-3f);
  EXPECT_NEAR(horseGoal.Rigidbody()->velocity().x, -5, 1e-4f);
  EXPECT_NEAR(humanGoal.Rigidbody()->velocity().x, -5, 1e-4f);
}

// Rider and horse have separate managers, each with one target, so the test can tell whose control
// is dropped.
TEST_F(EnemyRiderTest, ADeadRiderReleasesItsJointAndDropsItsRidersControlOnly) {
  auto& part = t.scene().CreateObject("RiderPart").AddComponent<engine::RigidBody>();
  auto& riderTarget = part.object().AddComponent<NewGame::PidControlTarget>();
  auto& horsePart = t.scene().CreateObject("HorsePart").AddComponent<engine::RigidBody>();
  auto& horseTarget = horsePart.object().AddComponent<NewGame::PidControlTarget>();
  human.controlTargets = {&riderTarget};
  horse.controlTargets = {&horseTarget};
  auto& saddle = part.object().AddComponent<engine::FixedJoint>();
  rider.fixedJoint = &saddle;
  t.StepFrames(1);
  rider.TakeDamage(100);
  t.StepFrames(1);
  // Checked after the frame that sets the dead flag: the joint is let go at once, while control of
  // the rider's body lasts another 0.4 s or so.
  EXPECT_EQ(saddle.breakForce, 0);
  // 21 frames of 0.02 s are 0.42 s, past the delay.
  t.StepFrames(21);
  EXPECT_FALSE(riderTarget.enabled());
  EXPECT_TRUE(horseTarget.enabled());
  EXPECT_EQ(log.Count(LogLevel::Exception), 0);
}

}  // namespace
