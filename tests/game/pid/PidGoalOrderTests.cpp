#include "engine/input/Joystick.h"
#include "engine/physics/RigidBody.h"
#include "game/anchor/PositionAnchor.h"
#include "game/combat/CavalryBase.h"
#include "game/combat/Player.h"
#include "game/loop/Level.h"
#include "game/pid/PidGoal.h"
#include "game/pid/PidManager.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Vector3;
using NewGame::PidGoal;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// A rider's two PID managers, each with one goal, driven by a Player on a forward stick; the goals
/// are made before the player or after it, so their own frame update runs before or after its kicks.
struct Gallop {
  explicit Gallop(bool goalsFirst, float jumpInterval, double frameSeconds = 1.0 / 60.0) : t(frameSeconds) {
    engine::Scene& scene = t.scene();
    stick = &scene.CreateObject("Stick").AddComponent<engine::Joystick>();
    auto& level = scene.CreateObject("Level").AddComponent<NewGame::Level>();
    auto& human = scene.CreateObject("HumanPid", &level.transform()).AddComponent<NewGame::PidManager>();
    auto& horse = scene.CreateObject("HorsePid", &level.transform()).AddComponent<NewGame::PidManager>();
    if (goalsFirst) MakeGoals(human, horse);
    auto& anchor = scene.CreateObject("Anchor", &level.transform()).AddComponent<NewGame::PositionAnchor>();
    auto& mount = scene.CreateObject("Mount", &level.transform()).AddComponent<NewGame::Cavalry>();
    auto& player = scene.CreateObject("Rider", &level.transform()).AddComponent<NewGame::Player>();
    if (!goalsFirst) MakeGoals(human, horse);
    player.humanPidManager = &human;
    player.horsePidManager = &horse;
    player.cavalry = &mount;
    player.positionAnchor = &anchor;
    player.horseJumpTargetTypes = {NewGame::PidControlTargetType::LeftFoot};
    player.defaultJumpFrequency = jumpInterval;
    // Back down in 0.41 s, before the next tick.
    player.defaultJumpPower = 2;
    stick->SetValues(0, 1);
  }
  void MakeGoals(NewGame::PidManager& human, NewGame::PidManager& horse) {
    humanGoal = &AddGoal(human, NewGame::PidControlTargetType::Spine, {0, 2, 0});
    horseGoal = &AddGoal(horse, NewGame::PidControlTargetType::LeftFoot, {3, 1, 0});
  }
  PidGoal& AddGoal(NewGame::PidManager& manager, NewGame::PidControlTargetType type, Vector3 at) {
    auto& object = t.scene().CreateObject("Goal");
    object.transform().SetPosition(at);
    object.AddComponent<engine::RigidBody>().SetUseGravity(false);
    auto& goal = object.AddComponent<PidGoal>();
    goal.type = type;
    manager.goals.emplace_back(&goal);
    return goal;
  }
  /// Each goal's position after every frame.
  std::vector<Vector3> Track(PidGoal*& goal, int frames) {
    std::vector<Vector3> out;
    for (int i = 0; i < frames; ++i) {
      t.StepFrames(1);
      out.push_back(goal->transform().position());
    }
    return out;
  }

  QuietLog log;
  TestEngine t;
  engine::Joystick* stick = nullptr;
  PidGoal* humanGoal = nullptr;
  PidGoal* horseGoal = nullptr;
};

TEST(PidGoalUpdateOrder, GoalsMadeAfterTheirFighterGallopExactlyLikeGoalsMadeBefore) {
  Gallop first(true, 0.51f), after(false, 0.51f);
  const std::vector<Vector3> a = first.Track(first.horseGoal, 150);
  const std::vector<Vector3> b = after.Track(after.horseGoal, 150);
  float highest = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].y, b[i].y, 1e-5f) << "frame " << i;
    EXPECT_NEAR(a[i].z, b[i].z, 1e-5f) << "frame " << i;
    highest = std::max(highest, b[i].y);
  }
  // And they did gallop: up off the start height and forward along the stick.
  EXPECT_GT(highest, 1.3f);
  EXPECT_GT(b.back().z, 1.0f);
}

TEST(PidGoalUpdateOrder, EveryJumpTickLiftsTheGoalWhateverItsInterval) {
  // Ticks 0.5 s apart fall on frames at 60 a second with no physics step after them; 0.51 s
  // apart they mostly do not.
  for (float interval : {0.5f, 0.51f, 0.7f}) {
    for (bool goalsFirst : {true, false}) {
      Gallop g(goalsFirst, interval);
      int hops = 0;
      bool up = false;
      for (const Vector3& p : g.Track(g.humanGoal, 60 * 5)) {
        if (!up && p.y > 2.05f) ++hops;
        up = p.y > 2.05f;
      }
      // One tick per interval, the first once the interval has passed.
      const int ticks = static_cast<int>(5.0f / (interval + 1.0f / 60.0f));
      EXPECT_GE(hops, ticks - 1) << "interval " << interval << (goalsFirst ? ", goals first" : ", goals after");
    }
  }
}

}  // namespace
