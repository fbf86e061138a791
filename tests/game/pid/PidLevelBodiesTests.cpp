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

struct MountCase {
  const char* name;
  float degreesPerSecond;
};

class MountHoldsTogether : public ::testing::TestWithParam<MountCase> {};

// The chest carries the rider and the crowd's pushes, the hip and head ride on it, the light feet
// kick on their own: every part keeps its place in the horse and stays near its goal.
TEST_P(MountHoldsTogether, PartsKeepTheirSpacingAndFollowTheirGoals) {
  LevelRig rig;
  ASSERT_TRUE(rig.level && rig.stick);
  const char* parts[] = {"Chest", "Hip", "Head", "FrontFoot", "BackFoot"};
  RigidBody* body[5];
  RigidBody* goal[5];
  for (int i = 0; i < 5; ++i) {
    body[i] = rig.Body(std::string("Player/Horse/") + parts[i]);
    goal[i] = rig.Body(std::string("Goals/PlayerHorse") + parts[i]);
    ASSERT_TRUE(body[i] && goal[i]) << parts[i];
  }
  const float hipGap = (body[1]->position() - body[0]->position()).magnitude();
  const float headGap = (body[2]->position() - body[0]->position()).magnitude();

  float hipDrift = 0, headDrift = 0, farthest = 0;
  for (int frame = 0; frame < 60 * 15; ++frame) {
    rig.Steer(frame, GetParam().degreesPerSecond);
    rig.t.StepFrames(1);
    const Vector3 chest = body[0]->position();
    hipDrift = std::max(hipDrift, std::fabs((body[1]->position() - chest).magnitude() - hipGap));
    headDrift = std::max(headDrift, std::fabs((body[2]->position() - chest).magnitude() - headGap));
    for (int i = 0; i < 5; ++i) farthest = std::max(farthest, (body[i]->position() - goal[i]->position()).magnitude());
  }
  EXPECT_LT(hipDrift, 0.1f);
  EXPECT_LT(headDrift, 0.1f);
  // A part lags its goal while the mount wheels round, by much less than the horse is long.
  EXPECT_LT(farthest, 1.5f);
  EXPECT_EQ(rig.Unsound(), 0) << ::testing::PrintToString(rig.log.Messages(LogLevel::Warning));
}

INSTANTIATE_TEST_SUITE_P(Steering, MountHoldsTogether,
                         ::testing::Values(MountCase{"Idle", 0}, MountCase{"Forward", -1},
                                           MountCase{"CirclingAsTheBotDoes", 540}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
