// The PID-driven mounts of the shipped levels, played as the game plays them: they hold together
// and follow their goals.

#include "engine/input/Joystick.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/SceneObject.h"
#include "game/combat/EnemyBase.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using engine::LogLevel;
using engine::RigidBody;
using engine::Vector3;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// The first level with its enemies switched off, at 60 frames a second.
struct LevelRig {
  QuietLog log;
  TestEngine t;
  engine::SceneObject* level = nullptr;
  engine::Joystick* stick = nullptr;

  LevelRig() {
    auto prefab = t.engine().resources().Load<engine::Prefab>("Levels/Combat1");
    if (!prefab) return;
    level = &t.scene().Instantiate(*prefab->root());
    for (NewGame::EnemyBase* e : level->GetComponentsInChildren<NewGame::EnemyBase>()) e->object().SetActive(false);
    stick = t.scene().FindFirst<engine::Joystick>();
  }
  RigidBody* Body(const std::string& path) {
    engine::SceneObject* o = t.scene().Find("CombatLevel1/" + path);
    return o ? o->GetComponent<RigidBody>() : nullptr;
  }
  /// Sweeps the stick round at this rate; 0 leaves it alone, a negative rate holds it forward.
  void Steer(int frame, float degreesPerSecond) {
    if (degreesPerSecond < 0) stick->SetValues(0, 1);
    if (degreesPerSecond <= 0) return;
    const float angle = static_cast<float>(frame) * degreesPerSecond / 60 * engine::Deg2Rad;
    stick->SetValues(std::sin(angle), std::cos(angle));
  }
  int Unsound() const {
    int n = 0;
    for (const std::string& line : log.Messages(LogLevel::Warning))
      n += line.find("not finite") != std::string::npos || line.find("stopped being finite") != std::string::npos;
    return n;
  }
};

constexpr const char* kParts[] = {"Chest", "Hip", "Head", "FrontFoot", "BackFoot"};
constexpr int kBulk = 3;  // chest, hip and head: the horse's body; the feet kick on their own

/// The player's horse: its five parts and their goals.
struct Horse {
  RigidBody* body[5] = {};
  RigidBody* goal[5] = {};
  explicit Horse(LevelRig& rig) {
    for (int i = 0; i < 5; ++i) {
      body[i] = rig.Body(std::string("Player/Horse/") + kParts[i]);
      goal[i] = rig.Body(std::string("Goals/PlayerHorse") + kParts[i]);
    }
  }
  bool complete() const {
    return std::all_of(std::begin(body), std::end(body), [](RigidBody* b) { return b; }) &&
           std::all_of(std::begin(goal), std::end(goal), [](RigidBody* g) { return g; });
  }
  float Gap(int part) const { return (body[part]->position() - body[0]->position()).magnitude(); }
  float Lag(int part) const { return (body[part]->position() - goal[part]->position()).magnitude(); }
};

struct MountCase {
  const char* name;
  float degreesPerSecond;  // as LevelRig::Steer takes it
};

class MountHoldsTogether : public ::testing::TestWithParam<MountCase> {};

// The chest carries the rider and the crowd's pushes, the hip and head ride on it: the body keeps
// its shape and stays with its goals.
TEST_P(MountHoldsTogether, TheBodyKeepsItsShapeAndFollowsItsGoals) {
  LevelRig rig;
  ASSERT_TRUE(rig.level && rig.stick);
  Horse horse(rig);
  ASSERT_TRUE(horse.complete());
  const float hipGap = horse.Gap(1), headGap = horse.Gap(2);

  float hipDrift = 0, headDrift = 0, farthest = 0;
  for (int frame = 0; frame < 60 * 15; ++frame) {
    rig.Steer(frame, GetParam().degreesPerSecond);
    rig.t.StepFrames(1);
    hipDrift = std::max(hipDrift, std::fabs(horse.Gap(1) - hipGap));
    headDrift = std::max(headDrift, std::fabs(horse.Gap(2) - headGap));
    for (int i = 0; i < kBulk; ++i) farthest = std::max(farthest, horse.Lag(i));
  }
  EXPECT_LT(hipDrift, 0.1f);
  EXPECT_LT(headDrift, 0.1f);
  // Much less than the horse is long.
  EXPECT_LT(farthest, 1.0f);
  EXPECT_EQ(rig.Unsound(), 0) << ::testing::PrintToString(rig.log.Messages(LogLevel::Warning));
}

INSTANTIATE_TEST_SUITE_P(Steering, MountHoldsTogether,
                         ::testing::Values(MountCase{"Idle", 0}, MountCase{"Forward", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 4 kg foot and the 30 kg chest answer their goals alike: one set of gains for both gave the
// feet a damping kick larger than their own motion each step, and they flew off.
TEST(MountFeet, HopInPlaceUnderAnIdleRider) {
  LevelRig rig;
  ASSERT_TRUE(rig.level && rig.stick);
  Horse horse(rig);
  ASSERT_TRUE(horse.complete());
  float farthest = 0, fastest = 0;
  for (int frame = 0; frame < 60 * 15; ++frame) {
    rig.t.StepFrames(1);
    for (int i = kBulk; i < 5; ++i) {
      farthest = std::max(farthest, horse.Lag(i));
      fastest = std::max(fastest, horse.body[i]->velocity().magnitude());
    }
  }
  // A hop lifts a foot's goal about a metre; the foot trails it by part of that.
  EXPECT_LT(farthest, 1.0f);
  EXPECT_LT(fastest, 10.0f);
  EXPECT_EQ(rig.Unsound(), 0) << ::testing::PrintToString(rig.log.Messages(LogLevel::Warning));
}

}  // namespace
