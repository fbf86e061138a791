#include "engine/scene/Prefab.h"
#include "engine/input/Joystick.h"
#include "engine/physics/RigidBody.h"
#include "game/combat/Enemy_Zako.h"
#include "game/combat/Player.h"
#include "game/pid/PidControlTarget.h"
#include "game/loop/Level.h"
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

/// The first combat level as the game ships it: the player's rider on its horse and one foot
/// soldier 10 m ahead, steered by a hand on the joystick at 60 frames a second.
class CombatLevelTest : public ::testing::Test {
 protected:
  QuietLog log;
  TestEngine t;
  engine::SceneObject* level = nullptr;
  engine::Joystick* stick = nullptr;
  NewGame::Player* player = nullptr;
  NewGame::Enemy_Zako* zako = nullptr;

  void SetUp() override {
    auto prefab = t.engine().resources().Load<engine::Prefab>("Levels/Combat1");
    ASSERT_TRUE(prefab);
    level = &t.scene().Instantiate(*prefab->root());
    stick = t.scene().FindFirst<engine::Joystick>();
    player = level->GetComponentInChildren<NewGame::Player>();
    zako = level->GetComponentInChildren<NewGame::Enemy_Zako>();
    ASSERT_TRUE(stick && player && zako);
  }
  Vector3 Offset() const {
    const Vector3 me = player->PositionAnchor()->transform().position();
    const Vector3 them = zako->centerObjectRigidbody->position();
    return {them.x - me.x, 0, them.z - me.z};
  }
  Level::State State() const { return level->GetComponent<Level>()->CurrentState(); }
};

TEST_F(CombatLevelTest, TheRiderGallopsToTheSoldierInHopsAndCirclingHammersItDead) {
  engine::Transform& horse = t.scene().Find("CombatLevel1/Player/Horse/Chest")->transform();
  t.StepFrames(1);
  ASSERT_TRUE(log.Contains(LogLevel::Info, "[PositionAnchor] Pivot: Initialized with 6 Rigidbodies, Joystick: Found"));
  ASSERT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error) + log.Count(LogLevel::Exception), 0);

  // Held towards the soldier, the horse rises and falls on the jump rhythm while it closes in.
  int hops = 0;
  bool up = false;
  float closest = Offset().magnitude();
  for (int frame = 0; frame < 180 && Offset().magnitude() > 2.5f; ++frame) {
    const Vector3 towards = Offset().normalized();
    stick->SetValues(towards.x, towards.z);
    t.StepFrames(1);
    const float height = horse.position().y;
    if (!up && height > 1.45f) {
      up = true;
      ++hops;
    } else if (up && height < 1.3f) {
      up = false;
    }
    closest = std::min(closest, Offset().magnitude());
  }
  EXPECT_GE(hops, 2);
  EXPECT_LE(closest, 2.5f);

  // Circling the stick near it swings the hammer through it until it falls.
  int frame = 0;
  for (; frame < 900 && !zako->IsDead(); ++frame) {
    if (Offset().magnitude() > 2.5f) {
      const Vector3 towards = Offset().normalized();
      stick->SetValues(towards.x, towards.z);
    } else {
      const float angle = static_cast<float>(frame) * 12 * engine::Deg2Rad;
      stick->SetValues(std::sin(angle), std::cos(angle));
    }
    t.StepFrames(1);
  }
  ASSERT_TRUE(zako->IsDead());
  std::vector<std::string> blows;
  for (const std::string& line : log.Messages(LogLevel::Info))
    if (line.rfind("Zako1 took 25 damage. Remaining health: ", 0) == 0) blows.push_back(line);
  ASSERT_GE(blows.size(), 4u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(blows[i], "Zako1 took 25 damage. Remaining health: " + std::to_string(75 - 25 * static_cast<int>(i)));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "fighter name = Zako1"));

  // Limp 0.4 s of real time after its death; the level is complete by then.
  auto* hips = t.scene().Find("CombatLevel1/Enemies/Zako1/Ragdoll/Body/Hips")->GetComponent<NewGame::PidControlTarget>();
  EXPECT_TRUE(hips->enabled());
  t.StepFrames(26);
  EXPECT_FALSE(hips->enabled());
  EXPECT_FALSE(zako->activeRagdoll->enabled());
  EXPECT_FALSE(zako->animator->object().activeSelf());
  EXPECT_EQ(State(), Level::State::Completed);
  EXPECT_FALSE(player->IsDead());
  EXPECT_EQ(log.Count(LogLevel::Exception), 0);

  // The dead soldier drops out of the camera's group at its next check.
  t.StepFrames(31);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[TargetGroupManager] Removed dead target: Hips"));
}

}  // namespace
