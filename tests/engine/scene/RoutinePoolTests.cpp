#include "engine/scene/RoutinePool.h"

#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Routine;
using testing_support::TestEngine;

namespace {

class Dying : public engine::Component {
 public:
  std::string_view TypeName() const override { return "Dying"; }
  int fallen = 0;
  // A death as a soldier plays it: a few waits, some state kept across them.
  Routine Fall(double seconds) {
    double waited = 0;
    while (waited < seconds) {
      co_await engine::NextFrame{};
      waited += time().deltaTime;
    }
    ++fallen;
  }
  Routine Forever() {
    while (true) co_await engine::NextFrame{};
  }
};

std::size_t Blocks() {
  const auto counts = engine::RoutinePool::Count();
  return counts.alive + counts.free;
}

TEST(RoutinePool, RoutinesStartedAgainTakeTheBlocksOfThoseThatEndedAndNoMore) {
  TestEngine t{0.1};
  auto& dying = t.scene().CreateObject("Soldiers").AddComponent<Dying>();
  for (int i = 0; i < 6; ++i) dying.StartRoutine(dying.Fall(0.3));
  t.StepFrames(5);
  ASSERT_EQ(dying.fallen, 6);
  const std::size_t blocks = Blocks();
  const std::size_t alive = engine::RoutinePool::Count().alive;
  // A second wave as large, then a third: every frame and task comes from what the first left.
  for (int wave = 0; wave < 2; ++wave) {
    std::vector<engine::RoutineHandle> handles;
    for (int i = 0; i < 6; ++i) handles.push_back(dying.StartRoutine(dying.Fall(0.3)));
    EXPECT_EQ(engine::RoutinePool::Count().alive, alive + 12) << "a frame and a task each";
    EXPECT_EQ(Blocks(), blocks);
    t.StepFrames(5);
  }
  EXPECT_EQ(dying.fallen, 18);
  EXPECT_EQ(engine::RoutinePool::Count().alive, alive);
}

TEST(RoutinePool, PrepareLeavesRoomForHalfAgainTheMostEverAliveAndAStoppedRoutineGivesItsBlocksBack) {
  TestEngine t{0.1};
  auto& dying = t.scene().CreateObject("Soldiers").AddComponent<Dying>();
  const std::size_t alive = engine::RoutinePool::Count().alive;
  std::vector<engine::RoutineHandle> handles;
  for (int i = 0; i < 8; ++i) handles.push_back(dying.StartRoutine(dying.Forever()));
  t.StepFrames(2);
  for (auto& handle : handles) dying.StopRoutine(handle);
  t.StepFrames(1);
  // The frames went at once; a task's block stays while a handle to it does.
  EXPECT_EQ(engine::RoutinePool::Count().alive, alive + 8);
  handles.clear();
  EXPECT_EQ(engine::RoutinePool::Count().alive, alive);
  engine::RoutinePool::Prepare();
  const std::size_t blocks = Blocks();
  // Twelve at once now fit (eight was the most alive): none of them grows the pool.
  for (int i = 0; i < 12; ++i) handles.push_back(dying.StartRoutine(dying.Forever()));
  EXPECT_EQ(Blocks(), blocks);
  t.StepFrames(2);
  for (auto& handle : handles) dying.StopRoutine(handle);
}

}  // namespace
