/*
 * Writes a small settings file for each case, loads it through the resource system and checks the
 * three durations as the game would read them. The same value goes into all three fields, so one
 * case covers them together.
 */
#include "engine/core/FileIO.h"
#include "engine/data/Resources.h"
#include "game/loop/GameSettings.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::LogLevel;
using testing_support::QuietLog;
using testing_support::TempDir;

namespace {

TEST(GameSettings, DurationsOutsideTheirRangeAreHeldToItWithAWarningEach) {
  struct Case {
    const char* value;
    float seconds;
    bool warned;
  };
  // The cases include both limits, 0 and 60, which are accepted without a warning; 60.5 is cut to
  // 60 and -1 raised to 0, with one.
  const float most = NewGame::GameSettings::kMaxDurationSeconds;
  for (const Case& c : {Case{"1e30", most, true}, Case{"3.4028235e38", most, true}, Case{"-1", 0, true},
                        Case{"60.5", most, true}, Case{"0", 0, false}, Case{"2.5", 2.5f, false},
                        Case{"60", most, false}}) {
    // A new log and folder per case keep the warning count from adding up: exactly 3, one per
    // field, or none.
    QuietLog log;
    TempDir root;
    // Doubled braces are literal braces to fmt, and {0} repeats the one value.
    engine::WriteFileAtomic(root.path() / "Settings/GameSettings.json",
                            fmt::format(R"({{"type": "GameSettings", "levelCompleteDelay": {0},
                                             "levelCompleteDuration": {0}, "levelFailedDuration": {0}}})",
                                        c.value));
    engine::Resources resources(root.path(), nullptr);
    auto settings = resources.Load<NewGame::GameSettings>("Settings/GameSettings");
    ASSERT_NE(settings, nullptr) << c.value;
    EXPECT_EQ(settings->LevelCompleteDelay(), c.seconds) << c.value;
    EXPECT_EQ(settings->LevelCompleteDuration(), c.seconds) << c.value;
    EXPECT_EQ(settings->LevelFailedDuration(), c.seconds) << c.value;
    EXPECT_EQ(log.Count(LogLevel::Warning), c.warned ? 3 : 0) << c.value;
    if (c.warned) {
      for (const char* field : {"levelCompleteDelay", "levelCompleteDuration", "levelFailedDuration"})
        EXPECT_TRUE(log.Contains(LogLevel::Warning, field)) << c.value << " " << field;
    }
  }
}

}  // namespace
