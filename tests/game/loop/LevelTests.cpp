/*
 * Pins down how a level changes between playing, completed and failed, and how a saved index
 * becomes a level through a table. The state tests use a bare Level without an engine. The table
 * tests share a fixture whose engine reads the tests' own resources and whose log holds the
 * warnings they look for. The wrapped index, the number of passes and the loaded prefab come from
 * separate calls, so they are checked side by side from zero up, below zero and for an empty
 * table.
 */
#include "game/loop/Level.h"
#include "game/loop/LevelTable.h"
#include "tests/game/loop/LoopTestResources.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::LogLevel;
using NewGame::Level;
using NewGame::LevelTable;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

using State = Level::State;

// The result says whether the level is failed after the call, not whether the call changed
// anything: an already failed level still answers true.
TEST(LevelState, TryFailedFailsOnlyAPlayingLevelThatIsNotInfinite) {
  struct Case {
    bool infinite;
    State before;
    bool expectedResult;
    State after;
  };
  for (Case c : {Case{false, State::Playing, true, State::Failed},
                 Case{false, State::Completed, false, State::Completed},
                 Case{true, State::Playing, false, State::Playing},
                 Case{false, State::Failed, true, State::Failed}}) {
    Level level;
    level.IsInfinite = c.infinite;
    level.SetCurrentState(c.before);
    EXPECT_EQ(level.TryFailed(), c.expectedResult) << static_cast<int>(c.before) << " infinite " << c.infinite;
    EXPECT_EQ(level.CurrentState(), c.after);
  }
}

TEST(LevelState, TheLastForcedOutcomeWins) {
  Level level;
  EXPECT_EQ(level.CurrentState(), State::Playing);
  // Unlike TryFailed, the forced calls overwrite a finished state in either direction.
  level.ForceComplete();
  level.ForceFailed();
  EXPECT_EQ(level.CurrentState(), State::Failed);
  level.ForceComplete();
  EXPECT_EQ(level.CurrentState(), State::Completed);
}

class LevelTableTest : public ::testing::Test {
 protected:
  // Declared before the engine, so it exists while the engine starts and is destroyed after it.
  QuietLog log;
  TestEngine t{1.0 / 60, loop_tests::ResourceRoot()};
};

TEST_F(LevelTableTest, WrapsTheSavedIndexOntoItsEntriesAndCountsThePasses) {
  auto table = LevelTable::Load("Three");
  ASSERT_TRUE(table);
  ASSERT_EQ(table->Count(), 3);
  struct Case {
    int32_t index, actual, loops;
    const char* level;
  };
  // With three entries, 7 is two full passes plus 1, hence entry 1 and two loops; 3 is exactly one
  // pass and lands on entry 0 again.
  for (Case c : {Case{7, 1, 2, "LevelB"}, Case{2, 2, 0, "LevelC"}, Case{3, 0, 1, "LevelA"}, Case{0, 0, 0, "LevelA"}}) {
    EXPECT_EQ(table->GetActualLevelIndex(c.index), c.actual) << c.index;
    EXPECT_EQ(table->GetLoopCount(c.index), c.loops) << c.index;
    Level* level = table->LoadPrefab(c.index);
    ASSERT_NE(level, nullptr) << c.index;
    EXPECT_EQ(level->object().name(), c.level) << c.index;
  }
}

TEST_F(LevelTableTest, AnEmptyTableKeepsTheIndexAndLoadsNothing) {
  auto table = LevelTable::Load("Empty");
  ASSERT_TRUE(table);
  // With a count of zero there is nothing to divide by, so the index comes back unchanged and no
  // pass is counted.
  EXPECT_EQ(table->GetActualLevelIndex(5), 5);
  EXPECT_EQ(table->GetLoopCount(5), 0);
  EXPECT_EQ(table->LoadPrefab(5), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "LevelTables/Empty"));
}

TEST_F(LevelTableTest, AnIndexBelowZeroCountsBackFromTheLastEntry) {
  auto table = LevelTable::Load("Three");
  // The remainder keeps the index's sign, but loading wraps without it so any index names an entry.
  EXPECT_EQ(table->GetActualLevelIndex(-1), -1);
  struct Case {
    int32_t index;
    const char* level;
  };
  // The wrap runs backwards: -1 is entry 2, -3 is entry 0, and -4 has gone once round to entry 2
  // again.
  for (Case c : {Case{-1, "LevelC"}, Case{-3, "LevelA"}, Case{-4, "LevelC"}}) {
    Level* level = table->LoadPrefab(c.index);
    ASSERT_NE(level, nullptr) << c.index;
    EXPECT_EQ(level->object().name(), c.level) << c.index;
  }
}

TEST_F(LevelTableTest, AnEntryThatDoesNotLoadAsALevelWarnsWithItsPath) {
  auto table = LevelTable::Load("Broken");
  ASSERT_TRUE(table);
  for (int32_t index : {0, 1}) EXPECT_EQ(table->LoadPrefab(index), nullptr);
  // The Japanese words say that the path does not exist; an entry that is not a level gets the
  // same message.
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Levels/Missingが存在しません"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Levels/NotALevelが存在しません"));
  // A path out of the resource folder is refused before anything is read.
  EXPECT_EQ(table->LoadPrefab(2), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "refused the path \"../outside\""));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "../outsideが存在しません"));
}

TEST_F(LevelTableTest, LoadWarnsAboutAMissingTableUnderItsFolder) {
  EXPECT_EQ(LevelTable::Load("Nowhere"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "LevelTables/Nowhereが存在しません"));
}

TEST_F(LevelTableTest, InstantiatePlacesACopyUnderTheParentByItsLocalPose) {
  auto table = LevelTable::Load("Three");
  auto& container = t.scene().CreateObject("Container");
  container.transform().SetPosition({10, 0, 0});
  // Index 4 wraps to entry 1, as it does in LoadPrefab.
  Level* copy = table->Instantiate(4, &container.transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->object().name(), "LevelB");
  EXPECT_EQ(copy->transform().parent(), &container.transform());
  EXPECT_FLOAT_EQ(copy->transform().position().x, 10);
  // The copy is an object apart from the loaded prefab, so playing it does not alter the template.
  EXPECT_NE(copy, table->LoadPrefab(4));
  EXPECT_EQ(copy->CurrentState(), State::Playing);
}

}  // namespace
