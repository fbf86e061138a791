/*
 * Steps a small scene in fixed 0.05 s frames and checks which camera group members a
 * TargetGroupManager removes. The fixture enters fighters into the group through a child object,
 * so membership is looked up by ancestry. Health is written straight to the field, and a removal
 * shows only once enough frames have passed for a check.
 */
#include "game/combat/TargetGroupManager.h"

#include "engine/camera/TargetGroup.h"
#include "tests/game/combat/CombatRigs.h"
#include "tests/game/combat/CombatTestFighter.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

using combat_testing::RiderRig;
using combat_testing::TestFighter;
using engine::LogLevel;
using NewGame::TargetGroupManager;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

class TargetGroupManagerTest : public ::testing::Test {
 protected:
  // Declaration order matters: the rig and the camera are built from t's scene, and the group from
  // the camera.
  QuietLog log;
  TestEngine t{0.05};
  RiderRig rig{t.scene()};
  engine::SceneObject& camera = t.scene().CreateObject("CameraRig");
  engine::TargetGroup& group = camera.AddComponent<engine::TargetGroup>();

  TestFighter& AddMember(const char* name, int32_t health) {
    auto& fighter = t.scene().CreateObject(name).AddComponent<TestFighter>();
    fighter.health = health;
    group.AddMember(&t.scene().CreateObject("Chest", &fighter.transform()).transform(), 1, 1);
    return fighter;
  }
  bool InGroup(const engine::Component& c) const {
    return std::any_of(group.members.begin(), group.members.end(), [&](const auto& m) {
      // The target is tested first because a destroyed member leaves an entry behind, which must
      // not be followed.
      return m.target && m.target->IsChildOf(c.transform());
    });
  }
};

TEST_F(TargetGroupManagerTest, EachCheckDropsDeadEnemiesButKeepsTheDeadRider) {
  TestFighter& first = AddMember("Zako1", 0);
  TestFighter& alive = AddMember("Zako2", 100);
  // Health below zero has to count as dead just as zero does.
  TestFighter& second = AddMember("Zako3", -5);
  group.AddMember(&rig.player.transform(), 1, 1);
  auto& prop = t.scene().CreateObject("Prop").transform();
  group.AddMember(&prop, 1, 1);
  auto& gone = t.scene().CreateObject("Gone");
  group.AddMember(&gone.transform(), 1, 1);
  rig.player.health = 0;
  camera.AddComponent<TargetGroupManager>();

  t.StepFrames(1);
  t.scene().Destroy(gone);
  t.StepFrames(8);  // 0.45 s: no check yet
  EXPECT_EQ(group.members.size(), 6u);
  t.StepFrames(2);
  EXPECT_FALSE(InGroup(first));
  EXPECT_FALSE(InGroup(second));
  EXPECT_TRUE(InGroup(alive));
  // With both dead fighters gone the order is Zako2 at 0, the rider at 1, the prop at 2 and the
  // destroyed entry at 3.
  EXPECT_EQ(group.FindMember(&rig.player.transform()), 1);
  EXPECT_EQ(group.FindMember(&prop), 2);
  EXPECT_EQ(group.members.size(), 4u);  // the destroyed member's entry is only skipped
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[TargetGroupManager] Started monitoring dead targets"));
  const auto lines = log.Messages(LogLevel::Info);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[TargetGroupManager] Removed dead target: Chest"), 2);
  EXPECT_EQ(log.Count(LogLevel::Exception), 0);

  // A death after the first round must be caught too, which shows that the checks repeat.
  alive.health = 0;
  t.StepFrames(10);
  EXPECT_FALSE(InGroup(alive));
}

TEST_F(TargetGroupManagerTest, AnAssignedGroupElsewhereIsUsed) {
  TestFighter& dead = AddMember("Zako", 0);
  auto& manager = t.scene().CreateObject("Keeper").AddComponent<TargetGroupManager>();
  manager.targetGroup = &group;
  // Six frames make 0.3 s, and the unchanged interval has not run out even after 0.45 s, so a
  // removal here proves the assigned value is used.
  manager.checkInterval = 0.2f;
  t.StepFrames(6);
  EXPECT_FALSE(InGroup(dead));
}

TEST_F(TargetGroupManagerTest, WithoutAGroupItWarnsOnceAndNeverChecks) {
  TestFighter& dead = AddMember("Zako", 0);
  t.scene().CreateObject("Keeper").AddComponent<TargetGroupManager>();
  t.StepFrames(40);
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);  // the rig's empty anchor and the keeper
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "[TargetGroupManager] "));
  EXPECT_FALSE(log.Contains(LogLevel::Info, "[TargetGroupManager] Started monitoring dead targets"));
  EXPECT_TRUE(InGroup(dead));
}

}  // namespace
