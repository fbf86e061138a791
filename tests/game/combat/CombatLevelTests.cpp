#include "engine/scene/Prefab.h"
#include "engine/input/Joystick.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"
#include "game/combat/EnemyManager.h"
#include "game/combat/Enemy_Cavalry.h"
#include "game/combat/Enemy_Zako.h"
#include "game/combat/MeleeWeaponBase.h"
#include "game/combat/Player.h"
#include "game/loop/GameManager.h"
#include "game/loop/Level.h"
#include "game/loop/PlayData.h"
#include "game/pid/PidControlTarget.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using engine::LogLevel;
using engine::Vector3;
using NewGame::Level;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// A shipped combat level with only the chosen enemy left in it (the others are switched off
/// before the enemy manager gathers its list), played at 60 frames a second.
class CombatLevelTest : public ::testing::Test {
 protected:
  QuietLog log;
  TestEngine t;
  engine::SceneObject* level = nullptr;
  engine::Joystick* stick = nullptr;
  NewGame::Player* player = nullptr;
  NewGame::EnemyBase* enemy = nullptr;

  void Load(const char* path, const std::string& keep) {
    auto prefab = t.engine().resources().Load<engine::Prefab>(path);
    ASSERT_TRUE(prefab);
    level = &t.scene().Instantiate(*prefab->root());
    stick = t.scene().FindFirst<engine::Joystick>();
    player = level->GetComponentInChildren<NewGame::Player>();
    for (NewGame::EnemyBase* e : level->GetComponentsInChildren<NewGame::EnemyBase>()) {
      if (e->object().name() == keep)
        enemy = e;
      else
        e->object().SetActive(false);
    }
    ASSERT_TRUE(stick && player && enemy);
  }
  Vector3 Offset() const {
    const Vector3 me = player->PositionAnchor()->transform().position();
    const Vector3 them = enemy->centerObjectRigidbody->position();
    return {them.x - me.x, 0, them.z - me.z};
  }
  /// Steers at the enemy until close, then sweeps the stick round at 540 degrees a second, so that
  /// the hops along the stick carry the horse round a small loop instead of away.
  void Fight(int frame) {
    if (Offset().magnitude() > 2.5f) {
      const Vector3 towards = Offset().normalized();
      stick->SetValues(towards.x, towards.z);
    } else {
      const float angle = static_cast<float>(frame) * 9 * engine::Deg2Rad;
      stick->SetValues(std::sin(angle), std::cos(angle));
    }
  }
  Level::State State() const { return level->GetComponent<Level>()->CurrentState(); }
  int LinesStartingWith(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : log.Messages(LogLevel::Info)) n += line.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(CombatLevelTest, ASoldierWhoWalksUpToAnIdleRiderIsNotKilled) {
  Load("Levels/Combat1", "Zako2");
  float closest = Offset().magnitude();
  for (int frame = 0; frame < 60 * 40; ++frame) {
    t.StepFrames(1);
    closest = std::min(closest, Offset().magnitude());
  }
  // It came right up to the horse's flank and stayed there, and the hammer held up over it.
  EXPECT_LT(closest, 1.5f);
  EXPECT_FALSE(enemy->IsDead()) << enemy->Health();
  EXPECT_EQ(State(), Level::State::Playing);
  EXPECT_EQ(log.Count(LogLevel::Exception), 0);
}

TEST_F(CombatLevelTest, CirclingTheStickSwingsTheHammerThroughASoldierAndThrowsItDead) {
  Load("Levels/Combat1", "Zako2");
  t.StepFrames(1);
  ASSERT_TRUE(log.Contains(LogLevel::Info, "[PositionAnchor] Pivot: Initialized with 6 Rigidbodies, Joystick: Found"));
  ASSERT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error) + log.Count(LogLevel::Exception), 0)
      << ::testing::PrintToString(log.Messages());

  int frame = 0;
  for (; frame < 60 * 60 && !enemy->IsDead(); ++frame) {
    Fight(frame);
    t.StepFrames(1);
  }
  ASSERT_TRUE(enemy->IsDead()) << enemy->Health() << " at " << Offset().magnitude() << " m";
  EXPECT_GE(LinesStartingWith("Zako2 took 25 damage."), 4);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "fighter name = Zako2"));

  // The last blows throw the body: within a second its hips land metres from where it fell.
  engine::RigidBody* hips = enemy->centerObjectRigidbody.get();
  const Vector3 fell = hips->position();
  float thrown = 0;
  for (int i = 0; i < 60; ++i) {
    Fight(frame++);
    t.StepFrames(1);
    const Vector3 p = hips->position();
    thrown = std::max(thrown, std::hypot(p.x - fell.x, p.z - fell.z));
  }
  EXPECT_GT(thrown, 1.5f);

  // Limp 0.4 s of real time after its death; the level is complete by then.
  auto* target = hips->GetComponent<NewGame::PidControlTarget>();
  EXPECT_FALSE(target->enabled());
  EXPECT_FALSE(static_cast<NewGame::Enemy_Zako*>(enemy)->activeRagdoll->enabled());
  EXPECT_EQ(State(), Level::State::Completed);
  EXPECT_FALSE(player->IsDead());
  EXPECT_EQ(log.Count(LogLevel::Exception), 0);
}

TEST_F(CombatLevelTest, AnArmedEnemyRiderRunsDownAnIdlePlayerAndTheLevelFails) {
  // The first boss, alone.
  Load("Levels/Combat6", "BossRider1");
  // Worn down to two thirds by the level's soldiers first.
  player->health = player->Health() * 2 / 3;
  const int32_t startHealth = player->Health();
  int frame = 0;
  for (; frame < 60 * 360 && State() == Level::State::Playing; ++frame) t.StepFrames(1);
  ASSERT_TRUE(player->IsDead()) << static_cast<int>(State()) << " health " << player->Health() << " rider "
                                << enemy->Health() << " frame " << frame;
  EXPECT_EQ(State(), Level::State::Failed);
  // Only the lance can have done it, one blow at a time.
  auto* lance = enemy->object().GetComponentInChildren<NewGame::MeleeWeaponBase>();
  ASSERT_NE(lance, nullptr);
  EXPECT_EQ(lance->OwnershipType(), NewGame::OwnershipType::Enemy);
  const int blows = LinesStartingWith("Player took " + std::to_string(lance->damage) + " damage.");
  EXPECT_EQ(blows, player->BlowsTaken());
  EXPECT_GE(blows * lance->damage, startHealth);
  EXPECT_FALSE(enemy->IsDead());
}

/// The game's main scene started at the first rider's level (its soldiers carry nothing), the player
/// left idle with one blow's worth of health.
TEST(CombatLevelInTheLoop, AFailedLevelIsRebuiltAndTheKitHearsNoLevelEnd) {
  QuietLog log;
  TestEngine t;
  NewGame::PlayData progress;
  progress.levelIndex = 4;
  progress.Save();
  int levelEnds = 0;
  t.engine().onNotify = [&](std::string_view event) { levelEnds += event == "LevelEnd"; };
  ASSERT_TRUE(t.engine().LoadScene("Scenes/Main"));
  t.StepFrames(1);
  auto* player = t.scene().FindFirst<NewGame::Player>();
  ASSERT_NE(player, nullptr);
  player->health = 1;

  const std::string started = "[Runtime] Instantiated level from LevelTable: CombatLevel5 (Index: 4)";
  auto starts = [&] {
    const auto lines = log.Messages(LogLevel::Info);
    return std::count(lines.begin(), lines.end(), started);
  };
  for (int frame = 0; frame < 60 * 180 && starts() < 2; ++frame) t.StepFrames(1);
  EXPECT_EQ(starts(), 2);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[Game Loop] Destroying previous level: CombatLevel5"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "fighter name = Player"));
  EXPECT_FALSE(log.Contains(LogLevel::Info, "[Level Progress] Level completed! Current index: 4"));
  EXPECT_EQ(levelEnds, 0);
  EXPECT_EQ(NewGame::PlayData::Load(1).levelIndex, 4);
}

}  // namespace

namespace {

/// A finger sweeping the stick round its rim at different speeds, with the level's enemies gone.
/// The hops push along the stick, so the horse wanders a little round where it stood.
/// While the stick is circled the rider takes no hops, so its goal once fell behind the galloping
/// horse's goals and its PID hauled rider and hammer metres off the horse.
TEST(CombatLevelCircling, TheRiderStaysInTheSaddleHoweverFastTheStickIsCircled) {
  for (const float degreesPerSecond : {240.0f, 360.0f, 540.0f, 1080.0f}) {
    SCOPED_TRACE(degreesPerSecond);
    QuietLog log;
    TestEngine t;
    auto prefab = t.engine().resources().Load<engine::Prefab>("Levels/Combat1");
    ASSERT_TRUE(prefab);
    engine::SceneObject& level = t.scene().Instantiate(*prefab->root());
    for (NewGame::EnemyBase* e : level.GetComponentsInChildren<NewGame::EnemyBase>()) e->object().SetActive(false);
    auto* stick = t.scene().FindFirst<engine::Joystick>();
    auto body = [&](const char* path) {
      engine::SceneObject* o = t.scene().Find(path);
      return o ? o->GetComponent<engine::RigidBody>() : nullptr;
    };
    engine::RigidBody* rider = body("CombatLevel1/Player/Rider/Body");
    engine::RigidBody* chest = body("CombatLevel1/Player/Horse/Chest");
    engine::RigidBody* hammer = body("CombatLevel1/Player/Hammer");
    ASSERT_TRUE(stick && rider && chest && hammer);

    float offSaddle = 0;
    float offRider = 0;
    float travelled = 0;
    const Vector3 start = chest->position();
    for (int frame = 0; frame < 60 * 15; ++frame) {
      const float angle = static_cast<float>(frame) * degreesPerSecond / 60 * engine::Deg2Rad;
      stick->SetValues(std::sin(angle), std::cos(angle));
      t.StepFrames(1);
      const Vector3 r = rider->position();
      const Vector3 c = chest->position();
      offSaddle = std::max(offSaddle, std::hypot(r.x - c.x, r.z - c.z));
      offRider = std::max(offRider, (hammer->position() - r).magnitude());
      travelled = std::max(travelled, std::hypot(c.x - start.x, c.z - start.z));
    }
    // The rider sits about 0.45 m from the chest's centre; the hammer's head is at the end of a
    // 1.4 m handle from a grip beside it.
    EXPECT_LT(offSaddle, 0.8f);
    EXPECT_LT(offRider, 2.8f);
    // Circling turns the horse about its hip where it stands; a pivot that moved with the bodies it
    // turned once slid the whole horse sideways at 8 m/s. Where the stick turns a multiple of 180
    // degrees between two hops (every 0.5 s), the hops' pushes fall on one line and do carry it off.
    if (std::fmod(degreesPerSecond * 0.5f, 180.0f) != 0) {
      EXPECT_LT(travelled, 8.0f);
    }
    EXPECT_EQ(log.Count(LogLevel::Exception), 0);
  }
}

}  // namespace
