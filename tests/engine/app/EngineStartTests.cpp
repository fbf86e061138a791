/*
 * Checks what the engine does around its first frame: clearing leftover temporary files, leaving
 * loading time out of the frame step, and starting loaded objects ahead of time. The first test
 * restarts an engine on prepared files, the second drives an engine with a hand-set clock, and the
 * third reads the shared list of calls that the recorder components fill. That list outlives a
 * single check, so it has to be emptied between steps.
 */
#include "engine/app/Engine.h"
#include "engine/core/FileIO.h"
#include "tests/engine/scene/Recorder.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using engine::LogLevel;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// Makes another recording object in its Start, as the game's Start makes the first level.
class Spawner : public engine::Component {
  NG_OBJECT(Spawner, engine::Component)
  template <class V>
  void Fields(V& v) { Base::Fields(v); }
  void Start() override {
    scene().BeginBatch();
    scene().CreateObject("spawned").AddComponent<scene_tests::Recorder>().label = "spawned";
    scene().EndBatch();
  }
};

TEST(EngineStart, RemovesTheTemporaryFilesOfARunKilledMidWriteAndKeepsTheStoredOnes) {
  QuietLog log;
  TestEngine t;
  // The child exits at once and is reaped, which yields the id of a process that has ended, as a
  // killed run would leave in its file name.
  pid_t killed = ::fork();
  // Unlike exit, _exit runs no exit handlers and flushes no stdio buffers copied from the test
  // process.
  if (killed == 0) ::_exit(0);
  ::waitpid(killed, nullptr, 0);
  const std::string leftover = "ngplaydata.tmp" + std::to_string(killed) + "-0";
  engine::WriteFileAtomic(t.dataDir() / leftover, std::string("half"));
  engine::WriteFileAtomic(t.dataDir() / "ngplaydata", std::string("whole"));

  t.Restart();
  EXPECT_FALSE(std::filesystem::exists(t.dataDir() / leftover));
  EXPECT_EQ(engine::ReadFileText(t.dataDir() / "ngplaydata").value(), "whole");
  EXPECT_TRUE(log.Contains(LogLevel::Info, leftover));
}

/// Real time set by hand, moving between frames as a load or a window opening would.
class HandClock : public engine::Clock {
 public:
  double now = 0;
  double Now() override { return now; }
};

TEST(EngineStart, TimeSpentLoadingIsNotPlayedInTheFirstFrame) {
  struct Case {
    bool restarted;
    double expectedDelta;
  };
  const double frame = 1.0 / 60;
  const double loading = 0.25;
  // With 0.25 s of loading, the first frame lasts 1/60 s (about 0.017) after a clock restart and
  // about 0.267 s without one.
  for (const Case& c : {Case{true, frame}, Case{false, loading + frame}}) {
    SCOPED_TRACE(c.restarted ? "restarted after loading" : "not restarted");
    testing_support::TempDir data;
    engine::EngineConfig config;
    config.resourceRoot = NEWGAME_RESOURCE_DIR;
    config.dataDir = data.path();
    auto owned = std::make_unique<HandClock>();
    // Taken before the move: the engine then owns the clock, and this reference stays valid while
    // the engine lives.
    HandClock& clock = *owned;
    engine::Engine engine(config, std::move(owned));
    clock.now = loading;
    if (c.restarted) engine.RestartFrameClock();
    clock.now += frame;
    engine.Frame();
    EXPECT_NEAR(engine.time().unscaledDeltaTime, c.expectedDelta, 1e-6);
    // Physics catches up with exactly the time step, to within one fixed step.
    EXPECT_LE(engine.time().fixedTime, c.expectedDelta + 1e-6);
    // Fixed time advances in whole steps, so it may trail the frame's time by less than one step.
    EXPECT_GT(engine.time().fixedTime, c.expectedDelta - engine.time().fixedDeltaTime);
  }
}

TEST(EngineStart, ObjectsStartedBeforeTheFirstFrameStartOnceAndThatFrameRunsTheirUpdates) {
  using scene_tests::Calls;
  TestEngine t;
  engine::Scene& scene = t.scene();
  scene.BeginBatch();
  scene.CreateObject("loaded").AddComponent<scene_tests::Recorder>().label = "loaded";
  engine::SceneObject& waiting = scene.CreateObject("waiting");
  waiting.AddComponent<scene_tests::Recorder>().label = "waiting";
  // Switched off before the batch ends, so it must not start with the loaded objects.
  waiting.SetActive(false);
  scene.CreateObject("spawner").AddComponent<Spawner>();
  scene.EndBatch();
  // Returns the Start and Update calls in order and empties the whole list, so each check sees
  // just what happened since the last.
  auto startsAndUpdates = [] {
    std::vector<std::string> out;
    for (const std::string& call : Calls())
      if (call.ends_with(":Start") || call.ends_with(":Update")) out.push_back(call);
    Calls().clear();
    return out;
  };
  // Discards whatever was recorded before this point, including calls left by other tests.
  startsAndUpdates();

  t.engine().StartLoadedObjects();
  // The object made inside the spawner's Start must be started by the same call, not left for the
  // first frame.
  EXPECT_EQ(startsAndUpdates(), (std::vector<std::string>{"loaded:Start", "spawned:Start"}));
  EXPECT_EQ(t.engine().time().frameCount, 0);

  t.StepFrames(1);
  EXPECT_EQ(startsAndUpdates(), (std::vector<std::string>{"loaded:Update", "spawned:Update"}));
  // What is enabled later still starts in the frame it first runs.
  waiting.SetActive(true);
  t.StepFrames(1);
  // The late Start comes before every Update of the frame, while the updates follow creation
  // order: "waiting" was made before "spawned".
  EXPECT_EQ(startsAndUpdates(), (std::vector<std::string>{"waiting:Start", "loaded:Update", "waiting:Update",
                                                          "spawned:Update"}));
}

}  // namespace
