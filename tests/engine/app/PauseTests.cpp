/*
 * Checks that a paused engine holds everything driven by game time while real time goes on. Each
 * test builds a fresh PausedScene, runs some frames, pauses, and steps on through a span long
 * enough that leaked time would show. It then resumes and looks at how the game picks up, or at
 * which notices the watcher received.
 */
#include "engine/app/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/tween/Tween.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::TestEngine;

namespace {

/// Counts physics steps and pause notices, and waits on game time.
class PauseWatcher : public engine::Component {
 public:
  std::string_view TypeName() const override { return "PauseWatcher"; }
  int steps = 0;
  std::vector<bool> pauses;
  bool waited = false;

  void PhysicsUpdate() override { ++steps; }
  void OnPause(bool paused) override { pauses.push_back(paused); }
  engine::Routine WaitGame(double seconds) {
    co_await engine::Seconds(seconds);
    waited = true;
  }
};

/// A ball falling under gravity beside the watcher; 60 frames a second.
struct PausedScene {
  TestEngine t;
  // The engine in t must be declared first: members are initialised in order, and both references
  // point into its scene.
  PauseWatcher& watcher = t.scene().CreateObject("Watcher").AddComponent<PauseWatcher>();
  engine::RigidBody& ball = MakeBall();

  engine::RigidBody& MakeBall() {
    auto& object = t.scene().CreateObject("Ball");
    object.transform().SetPosition({0, 10, 0});
    object.AddComponent<engine::SphereCollider>().radius = 0.5f;
    return object.AddComponent<engine::RigidBody>();
  }
};

TEST(Pause, APausedGameAdvancesNoGameTimeNoPhysicsStepAndNoGameTimeWait) {
  PausedScene s;
  s.t.StepFrames(3);
  // The wait needs about six frames of 1/60 s, so it is still pending at the pause, and the 2 s
  // spent paused would finish it if it ran on real time.
  s.watcher.StartRoutine(s.watcher.WaitGame(0.1));
  auto& world = s.t.scene().System<engine::PhysicsWorld>();

  s.t.engine().SetPaused(true);
  const double gameTime = s.t.engine().time().time;
  const double fixedTime = s.t.engine().time().fixedTime;
  const double realTime = s.t.engine().time().realtimeSinceStartup;
  const uint64_t worldSteps = world.stepCount();
  const int steps = s.watcher.steps;
  const float height = s.ball.position().y;
  s.t.StepSeconds(2);

  EXPECT_EQ(s.t.engine().time().time, gameTime);
  EXPECT_EQ(s.t.engine().time().fixedTime, fixedTime);
  EXPECT_EQ(s.t.engine().time().deltaTime, 0.0f);
  EXPECT_EQ(world.stepCount(), worldSteps);
  EXPECT_EQ(s.watcher.steps, steps);
  EXPECT_EQ(s.ball.position().y, height);
  EXPECT_FALSE(s.watcher.waited);
  EXPECT_GT(s.t.engine().time().realtimeSinceStartup, realTime + 1.9) << "real time goes on";

  // Resuming picks up where the game stopped: no burst of the time spent paused.
  s.t.engine().SetPaused(false);
  s.t.StepFrames(1);
  // Exactly one frame is added; had the paused 2 s been saved up, game time would be far past
  // this.
  EXPECT_NEAR(s.t.engine().time().time, gameTime + 1.0 / 60, 1e-9);
  s.t.StepSeconds(0.2);
  EXPECT_TRUE(s.watcher.waited);
  EXPECT_GT(s.watcher.steps, steps);
  EXPECT_LT(s.ball.position().y, height);
}

TEST(Pause, ComponentsHearEachPauseAndResumeOnce) {
  PausedScene s;
  s.t.StepFrames(1);
  s.t.engine().SetPaused(true);
  s.t.engine().SetPaused(true);
  s.t.StepFrames(2);
  s.t.engine().SetPaused(false);
  s.t.engine().SetPaused(false);
  // Repeating a state already set sends no second notice, so four calls give two entries.
  EXPECT_EQ(s.watcher.pauses, (std::vector<bool>{true, false}));
}

TEST(Pause, TweensOnGameTimeHoldWhilePaused) {
  PausedScene s;
  auto& target = s.t.scene().CreateObject("Moved").transform();
  engine::Tweens::MovePosition(target, {10, 0, 0}, 1.0f);
  s.t.StepSeconds(0.25);
  s.t.engine().SetPaused(true);
  const float x = target.position().x;
  // Only 0.75 s of the tween is left, so 1.5 s of leaked time would carry the target to its end.
  s.t.StepSeconds(1.5);
  EXPECT_EQ(target.position().x, x);
  s.t.engine().SetPaused(false);
  s.t.StepSeconds(1);
  EXPECT_FLOAT_EQ(target.position().x, 10);
}

}  // namespace
