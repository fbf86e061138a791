#include "game/combat/Player.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/FixedJoint.h"
#include "tests/game/combat/CombatRigs.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using combat_testing::Land;
using combat_testing::RiderRig;
using engine::LogLevel;
using engine::Vector3;
using NewGame::Level;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

std::shared_ptr<engine::AudioClip> Clip(const char* name) {
  return engine::AudioClip::FromMono(name, std::vector<float>(441, 0.1f));
}

/// Whether a goal was kicked upwards in the frame just run: a hovering goal stands still, a flying
/// one never has exactly the kick's speed. The horse goal gets 3 + 1.5: the whole jump and the extra
/// half-power jump of its body-part type.
bool Jumped(NewGame::PidGoal& goal, float power) { return std::fabs(goal.Rigidbody()->velocity().y - power) < 1e-4f; }

class PlayerTest : public ::testing::Test {
 protected:
  QuietLog log;
};

TEST_F(PlayerTest, JumpTicksComeOnTheFirstFrameBeyondTheIntervalAndDropTheExcess) {
  TestEngine t{0.125};  // exact in binary: four frames make exactly 0.5 s
  RiderRig rig(t.scene());
  rig.stick.SetValues(1, 0);
  std::vector<int> ticks;
  std::vector<float> pushes;
  for (int frame = 1; frame <= 15; ++frame) {
    t.StepFrames(1);
    if (Jumped(rig.horseGoal, 4.5f)) {
      ticks.push_back(frame);
      pushes.push_back(rig.horseGoal.Rigidbody()->velocity().x);
    }
    Land(rig.horseGoal);
    Land(rig.humanGoal);
  }
  // 0.5 s exactly is not beyond the interval; 0.625 s is, and the extra 0.125 s is dropped.
  EXPECT_EQ(ticks, (std::vector<int>{5, 10, 15}));
  for (float push : pushes) EXPECT_NEAR(push, 5, 1e-4f);
}

TEST_F(PlayerTest, AStickDeflectionOfExactlyTheMinimumGivesNoPush) {
  TestEngine t{0.125};
  RiderRig rig(t.scene());
  rig.stick.SetValues(0.05f, 0);
  ASSERT_EQ(rig.stick.Direction().magnitude(), 0.05f);
  t.StepFrames(5);
  EXPECT_TRUE(Jumped(rig.horseGoal, 4.5f));
  EXPECT_EQ(rig.horseGoal.Rigidbody()->velocity().x, 0);
  EXPECT_EQ(rig.humanGoal.Rigidbody()->velocity().x, 0);
}

TEST_F(PlayerTest, WithoutAMountTheRiderHopsInPlace) {
  TestEngine t{0.125};
  RiderRig rig(t.scene());
  rig.player.cavalry = nullptr;
  rig.stick.SetValues(1, 0);
  t.StepFrames(5);
  EXPECT_TRUE(Jumped(rig.horseGoal, 4.5f));
  EXPECT_EQ(rig.horseGoal.Rigidbody()->velocity().x, 0);
}

TEST_F(PlayerTest, TheHorseWhinniesOncePerStartOfRunningOutsideTheCooldown) {
  TestEngine t{0.1};
  RiderRig rig(t.scene());
  auto& whinny = t.scene().CreateObject("Whinny").AddComponent<engine::AudioSource>();
  rig.player.horseWhinnyAudioSource = &whinny;
  rig.player.horseWhinnyClips = {Clip("w1"), Clip("w2")};
  int whinnies = 0;
  auto run = [&](float deflection, int frames) {
    rig.stick.SetValues(0, deflection);
    for (int i = 0; i < frames; ++i) {
      t.StepFrames(1);
      if (whinny.isPlaying()) ++whinnies;
      whinny.Stop();
    }
  };
  run(0.31f, 5);  // starts running: a whinny
  run(0.3f, 3);   // not above the threshold: stopped
  run(1, 5);      // runs again 0.8 s later: within the cooldown
  run(0, 5);
  EXPECT_EQ(whinnies, 1);
  run(1, 5);  // 1.8 s after the first: still within 3 s
  run(0, 10);
  EXPECT_EQ(whinnies, 1);
  run(1, 5);  // 3.3 s after the first
  EXPECT_EQ(whinnies, 2);
}

TEST_F(PlayerTest, CirclingWithAFastWeaponSwingsAtMostEveryIntervalAndKeepsTheRiderSeated) {
  TestEngine t;  // 60 frames a second
  RiderRig rig(t.scene());
  auto& swing = t.scene().CreateObject("Swing").AddComponent<engine::AudioSource>();
  auto& weapon = t.scene().CreateObject("Hammer").AddComponent<engine::RigidBody>();
  weapon.SetUseGravity(false);
  rig.player.swingAudioSources = {&swing};
  rig.player.swingAudioClip = Clip("swing");
  rig.player.swingThingRigidbody = &weapon;
  t.StepFrames(1);
  weapon.SetVelocity({2, 0, 0});

  std::vector<double> sounds;
  int horseJumps = 0, riderJumps = 0;
  for (int frame = 0; frame < 120; ++frame) {
    const float angle = static_cast<float>(frame) * 15 * engine::Deg2Rad;
    rig.stick.SetValues(std::sin(angle), std::cos(angle));
    t.StepFrames(1);
    if (swing.isPlaying()) sounds.push_back(t.engine().time().time);
    swing.Stop();
    horseJumps += Jumped(rig.horseGoal, 4.5f);
    riderJumps += Jumped(rig.humanGoal, 3);
    Land(rig.horseGoal);
    Land(rig.humanGoal);
  }
  ASSERT_GE(sounds.size(), 5u);
  for (size_t i = 1; i < sounds.size(); ++i) EXPECT_GT(sounds[i] - sounds[i - 1], 0.2);
  EXPECT_GE(horseJumps, 3);
  EXPECT_EQ(riderJumps, 0);

  // A slow weapon makes no swing sound, however the stick turns.
  weapon.SetVelocity({1.9f, 0, 0});
  sounds.clear();
  for (int frame = 0; frame < 30; ++frame) {
    const float angle = static_cast<float>(frame) * 15 * engine::Deg2Rad;
    rig.stick.SetValues(std::sin(angle), std::cos(angle));
    t.StepFrames(1);
    if (swing.isPlaying()) sounds.push_back(t.engine().time().time);
  }
  EXPECT_TRUE(sounds.empty());
}

TEST_F(PlayerTest, AnInvincibleRiderBlocksDamageWithALogLine) {
  TestEngine t;
  RiderRig rig(t.scene());
  rig.player.SetInvincible(true);
  rig.player.TakeDamage(25);
  EXPECT_EQ(rig.player.Health(), 100);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[Player] Invincibility set to: True"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[Player] Rider is invincible! Blocked 25 damage."));
  rig.player.SetInvincible(false);
  rig.player.TakeDamage(25);
  EXPECT_EQ(rig.player.Health(), 75);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[Player] Invincibility set to: False"));
}

TEST_F(PlayerTest, DeathReleasesTheSaddleAndFailsTheLevelAfterPointFourSecondsOfRealTime) {
  TestEngine t{0.05};
  RiderRig rig(t.scene());
  auto& part = t.scene().CreateObject("Part").AddComponent<engine::RigidBody>();
  auto& target = part.object().AddComponent<NewGame::PidControlTarget>();
  rig.human.controlTargets = {&target};
  auto& saddle = part.object().AddComponent<engine::FixedJoint>();
  rig.player.fixedJoint = &saddle;
  t.StepFrames(1);

  rig.level.ForceComplete();
  rig.player.TakeDamage(100);
  t.StepFrames(1);
  ASSERT_TRUE(rig.player.IsDead());
  EXPECT_EQ(saddle.breakForce, 0);
  // Game time stands still; the wait runs on real time.
  t.engine().SetTimeScale(0);
  t.StepFrames(7);  // 0.35 s
  EXPECT_EQ(rig.level.CurrentState(), Level::State::Completed);
  EXPECT_TRUE(target.enabled());
  t.StepFrames(2);  // 0.45 s
  EXPECT_EQ(rig.level.CurrentState(), Level::State::Failed);
  EXPECT_FALSE(target.enabled());
  // Once only: the level keeps whatever it is set to later.
  rig.level.ForceComplete();
  t.StepFrames(20);
  EXPECT_EQ(rig.level.CurrentState(), Level::State::Completed);
  EXPECT_EQ(log.Count(LogLevel::Exception), 0);
}

}  // namespace
