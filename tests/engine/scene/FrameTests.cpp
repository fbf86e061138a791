/*
 * Checks how the engine turns frames into physics steps, scaled time and resumed routines. The
 * parameterised cases compare a component's count of physics steps with a worked number, and one
 * test reads the time values after a single capped frame. The routine tests start coroutines on
 * the same kind of component, which appends to an event list, then step frames and compare the
 * list, so an expected list also fixes the order in which routines resume.
 */
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Routine;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// Counts physics steps and runs the routines the tests start on it.
class Stepper : public engine::Component {
 public:
  std::string_view TypeName() const override { return "Stepper"; }
  int steps = 0;
  std::vector<std::string> events;

  void PhysicsUpdate() override { ++steps; }

  // The wait length is copied into the coroutine's frame, but the event goes through this
  // component, so the component must still exist whenever the routine resumes.
  Routine WaitGame(double seconds) {
    co_await engine::Seconds(seconds);
    events.push_back("game");
  }
  Routine WaitReal(double seconds) {
    co_await engine::RealSeconds(seconds);
    events.push_back("real");
  }
  Routine Child() {
    events.push_back("child start");
    co_await engine::NextFrame{};
    events.push_back("child end");
  }
  Routine Parent() {
    events.push_back("parent start");
    co_await Child();
    events.push_back("parent end");
  }
  // Has no end of its own: it records one tick at the start and one on each resume, so the number
  // of events tells how long it was kept running.
  Routine Forever() {
    while (true) {
      events.push_back("tick");
      co_await engine::NextFrame{};
    }
  }
  // Waits first, so the exception leaves during a later resume by the frame loop and not inside
  // StartRoutine.
  Routine Throws() {
    co_await engine::NextFrame{};
    throw std::runtime_error("routine failed");
  }
};

struct StepCase {
  double frameSeconds;
  float timeScale;
  int frames;
  int expectedSteps;
};

class FixedStepCount : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedStepCount, RunsAsManyStepsAsTheScaledTimeHoldsAndCarriesTheRest) {
  StepCase c = GetParam();
  TestEngine t(c.frameSeconds);
  auto& s = static_cast<Stepper&>(t.scene().CreateObject("s").AddComponent(std::make_unique<Stepper>()));
  t.engine().SetTimeScale(c.timeScale);
  t.StepFrames(c.frames);
  EXPECT_EQ(s.steps, c.expectedSteps);
}

// The expected counts follow from a physics step of 0.02 s: ten frames of 0.02 s at half speed
// give 0.1 s of game time, so 5 steps.
INSTANTIATE_TEST_SUITE_P(
    FrameTimes, FixedStepCount,
    ::testing::Values(StepCase{0.02, 1, 10, 10},      // one step a frame
                      StepCase{0.01, 1, 10, 5},       // a step every other frame: the remainder carries
                      StepCase{0.05, 1, 4, 10},       // 2.5 steps a frame: 2, 3, 2, 3
                      StepCase{1.0 / 60, 1, 60, 50},  // one second at 60 frames per second
                      StepCase{0.02, 0.5f, 10, 5},    // half speed
                      StepCase{0.02, 2, 10, 20},      // double speed
                      StepCase{0.02, 0, 10, 0},       // paused game time: no steps
                      StepCase{1.0, 1, 3, 50}),       // frames capped at 1/3 s: 16, 17, 17 steps
    [](const ::testing::TestParamInfo<StepCase>& info) {
      // GoogleTest needs unique names made of letters, digits and underscores, so the frame length
      // is written in whole microseconds: 1.0 / 60 becomes 16667, the added 0.5 rounding to the
      // nearest.
      auto c = info.param;
      return fmt::format("Frame{}us_Scale{}pct_{}Frames", static_cast<int>(c.frameSeconds * 1e6 + 0.5),
                         static_cast<int>(c.timeScale * 100), c.frames);
    });

TEST(Frame, TimeValuesFollowTheScaleAndTheCap) {
  TestEngine t(0.5);
  t.engine().SetTimeScale(2);
  t.StepFrames(1);
  const auto& time = t.engine().time();
  EXPECT_FLOAT_EQ(time.unscaledDeltaTime, 0.5f);
  EXPECT_FLOAT_EQ(time.deltaTime, 2.0f / 3.0f);  // capped at 1/3 s, then scaled
  EXPECT_NEAR(time.time, 2.0 / 3.0, 1e-6);
  EXPECT_NEAR(time.realtimeSinceStartup, 0.5, 1e-9);
  EXPECT_EQ(time.frameCount, 1);
}

TEST(Routines, AGameTimeWaitHoldsAtTimeScaleZeroWhileARealTimeWaitCompletes) {
  TestEngine t;
  auto& s = static_cast<Stepper&>(t.scene().CreateObject("s").AddComponent(std::make_unique<Stepper>()));
  t.engine().SetTimeScale(0);
  s.StartRoutine(s.WaitGame(0.5));
  s.StartRoutine(s.WaitReal(0.5));
  t.StepSeconds(1.0);
  EXPECT_EQ(s.events, (std::vector<std::string>{"real"}));
  t.engine().SetTimeScale(1);
  // Only scaled time counts toward the wait. The second spent at scale zero added nothing, so 0.45
  // s still falls short, and the next 0.1 s brings it to 0.55 s, past 0.5.
  t.StepSeconds(0.45);
  EXPECT_EQ(s.events.size(), 1u);
  t.StepSeconds(0.1);
  EXPECT_EQ(s.events, (std::vector<std::string>{"real", "game"}));
}

TEST(Routines, AGameTimeWaitEndsInTheFirstFrameAtOrPastItsTime) {
  TestEngine t(0.1);
  auto& s = static_cast<Stepper&>(t.scene().CreateObject("s").AddComponent(std::make_unique<Stepper>()));
  s.StartRoutine(s.WaitGame(0.4));
  // Three frames bring game time to 0.3 s, short of 0.4; the fourth reaches it.
  t.StepFrames(3);
  EXPECT_TRUE(s.events.empty());
  t.StepFrames(1);
  EXPECT_EQ(s.events, (std::vector<std::string>{"game"}));
}

TEST(Routines, AwaitingAnotherRoutineResumesWhenItEnds) {
  TestEngine t;
  auto& s = static_cast<Stepper&>(t.scene().CreateObject("s").AddComponent(std::make_unique<Stepper>()));
  auto handle = s.StartRoutine(s.Parent());
  EXPECT_EQ(s.events, (std::vector<std::string>{"parent start", "child start"}));  // runs at once to its first wait
  EXPECT_TRUE(handle.IsRunning());
  // One frame resumes the child, and the parent goes on in that same frame rather than in the one
  // after.
  t.StepFrames(1);
  EXPECT_EQ(s.events, (std::vector<std::string>{"parent start", "child start", "child end", "parent end"}));
  EXPECT_FALSE(handle.IsRunning());
}

TEST(Routines, ARoutineStopsWhenStoppedDeactivatedOrDestroyed) {
  TestEngine t;
  auto& object = t.scene().CreateObject("s");
  auto& s = static_cast<Stepper&>(object.AddComponent(std::make_unique<Stepper>()));

  auto stopped = s.StartRoutine(s.Forever());
  t.StepFrames(1);
  s.StopRoutine(stopped);
  t.StepFrames(2);
  EXPECT_EQ(s.events.size(), 2u);

  auto deactivated = s.StartRoutine(s.Forever());
  object.SetActive(false);
  object.SetActive(true);
  // The third tick came at the start. Deactivating ends the routine for good, so activating the
  // object again does not resume it.
  t.StepFrames(2);
  EXPECT_FALSE(deactivated.IsRunning());
  EXPECT_EQ(s.events.size(), 3u);

  auto destroyed = s.StartRoutine(s.Forever());
  t.scene().Destroy(object);
  t.StepFrames(1);  // it ticks once more in the frame of the destruction
  EXPECT_FALSE(destroyed.IsRunning());
  EXPECT_EQ(t.scene().routines().RunningCount(), 0u);
}

TEST(Routines, AThrowingRoutineEndsAndIsLoggedAtExceptionLevel) {
  QuietLog log;
  TestEngine t;
  auto& s = static_cast<Stepper&>(t.scene().CreateObject("s").AddComponent(std::make_unique<Stepper>()));
  auto handle = s.StartRoutine(s.Throws());
  t.StepFrames(2);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "routine failed"));
}

}  // namespace
