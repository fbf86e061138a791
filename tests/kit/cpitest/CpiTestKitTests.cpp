/*
 * Runs CpiTestKit in a test scene through start-up, level reports, pausing, restarts and release.
 * The kit keeps a save record of play time and level index as JSON text in the preferences:
 * start-up loads it, frames add time, a level end moves the index on, and the next run continues
 * from there. Reports go to the analytics queue and, through the wrapper, to the attribution
 * client, and the tests compare both with the stored record. A later run is simulated by Restart,
 * AttachClient and MakeKit, in that order.
 */
#include "kit/cpitest/CpiTestKit.h"
#include "kit/cpitest/CpiTestKitLauncher.h"
#include "engine/core/FileIO.h"
#include "tests/kit/cpitest/KitTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using Vantor::HyperCasual::Analytics;
using Vantor::HyperCasual::CpiTestKit;
using Vantor::HyperCasual::CpiTestKitLauncher;

namespace {

class CpiTestKitTest : public ::testing::Test {
 protected:
  std::string Stored() { return kit.t.engine().preferences().GetString(CpiTestKit::kSaveDataKey); }
  // Parses what is in the preferences, not the live record, so a value that was counted but not
  // stored makes a test fail.
  CpiTestKit::SaveData StoredData() { return CpiTestKit::SaveDataFromJson(Stored()); }
  std::vector<std::string> QueuedNames(const CpiTestKit& k) {
    std::vector<std::string> names;
    for (const auto& e : k.analytics()->eventQueue()) names.push_back(kit_tests::RecordingFirebase::Name(e));
    return names;
  }
  /// "level_index" of every queued level event, in order.
  std::vector<int64_t> LevelIndices(const CpiTestKit& k) {
    // Relies on "level_index" being the first parameter and on level events being those with a
    // built-in type; at() throws for an event without parameters.
    std::vector<int64_t> indices;
    for (const auto& e : k.analytics()->eventQueue())
      if (e.Type() != Analytics::EventType::Custom) indices.push_back(e.Parameters().at(0).IntValue());
    return indices;
  }

  kit_tests::KitScene kit;
};

TEST_F(CpiTestKitTest, FirstRunStoresZerosBeforeReportingThenQueuesFirstOpenAndSessionStart) {
  std::string storedWhenServiceStarted;
  // Takes the stored text at the moment the client starts. Finding it complete there proves that
  // the record is written before the start is reported.
  kit.client->onStart = [&] { storedWhenServiceStarted = Stored(); };
  CpiTestKit& k = kit.MakeKit();
  EXPECT_EQ(Stored(), "");
  kit.t.StepFrames(1);

  ASSERT_EQ(k.state(), CpiTestKit::State::Ready);
  EXPECT_EQ(storedWhenServiceStarted, R"({"totalPlayTime":0.0,"levelIndex":0})");
  // Reads the file itself, because the preferences in memory would show the key even without a
  // flush.
  auto onDisk = engine::ReadFileText(kit.t.engine().preferences().file());
  ASSERT_TRUE(onDisk);
  EXPECT_NE(onDisk->find(CpiTestKit::kSaveDataKey), std::string::npos) << "the store was flushed";
  EXPECT_EQ(QueuedNames(k), (std::vector<std::string>{"vt_first_open", "vt_session_start"}));

  k.OnLevelStart();
  const Analytics::Event& start = k.analytics()->eventQueue().back();
  EXPECT_EQ(start.Type(), Analytics::EventType::LevelStart);
  ASSERT_EQ(start.Parameters().size(), 2u);
  EXPECT_EQ(start.Parameters()[0].CustomName(), "level_index");
  EXPECT_EQ(start.Parameters()[0].IntValue(), 0);
  EXPECT_EQ(start.Parameters()[1].CustomName(), "total_play_time");
  EXPECT_EQ(start.Parameters()[1].ValueType(), Analytics::ValueType::Float);
  EXPECT_NEAR(start.Parameters()[1].FloatValue(), 1.0 / 60, 1e-6);
}

TEST_F(CpiTestKitTest, SecondRunQueuesOnlyTheSessionStartAndContinuesTheNumbers) {
  CpiTestKit* k = &kit.MakeKit();
  kit.t.StepFrames(60);
  k->OnLevelStart();
  k->OnLevelEnd(false);
  // The level end above has just stored the play time, about one second after 60 frames, and the
  // next run must add to it.
  const double playedBefore = StoredData().totalPlayTime;

  kit.t.Restart();
  kit.AttachClient();
  // The old pointer belongs to the run that Restart ended, so it is set anew before it is used.
  k = &kit.MakeKit();
  kit.t.StepFrames(1);
  EXPECT_EQ(QueuedNames(*k), std::vector<std::string>{"vt_session_start"});
  k->OnLevelStart();
  EXPECT_EQ(LevelIndices(*k), std::vector<int64_t>{1});
  EXPECT_NEAR(k->analytics()->eventQueue().back().Parameters()[1].FloatValue(), playedBefore + 1.0 / 60, 1e-6);
  EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Info, R"("levelIndex":1)")) << "the stored text is logged";
}

TEST_F(CpiTestKitTest, AFailedAndRetriedLevelReportsTwoStartsWithTheSameIndex) {
  CpiTestKit& k = kit.MakeKit();
  kit.t.StepFrames(1);
  k.OnLevelStart();  // failed
  k.OnLevelStart();  // the retry, completed
  k.OnLevelEnd(false);
  k.OnLevelStart();
  // The calls were start, start, end, start. A level end is reported with the index it completes
  // and moves the index on afterwards, so the retry and the end both show 0 and the last start
  // shows 1.
  EXPECT_EQ(LevelIndices(k), (std::vector<int64_t>{0, 0, 0, 1}));
  EXPECT_EQ(StoredData().levelIndex, 1);
}

TEST_F(CpiTestKitTest, ALevelEndThatLoopsReachesTheWrapperAsLevelEndThenLevelLoop) {
  CpiTestKit& k = kit.MakeKit();
  kit.t.StepFrames(1);
  k.OnLevelEnd(true);
  EXPECT_EQ(kit.client->order, (std::vector<std::string>{"start", "event:sessst", "event:lvlend", "event:lvloop"}));
}

TEST_F(CpiTestKitTest, ALevelStartBeforeTheKitsOwnStartRunsStartUpFirst) {
  kit_tests::ScriptedKeys::values().levelStart = "lvlsta";
  CpiTestKit& k = kit.MakeKit();
  k.OnLevelStart();
  EXPECT_EQ(k.state(), CpiTestKit::State::Ready);
  // "type1" is how RecordingFirebase::Name shows the level start, which has no custom name.
  // Start-up queues its two events ahead of it, although the level call is what triggered
  // start-up.
  EXPECT_EQ(QueuedNames(k), (std::vector<std::string>{"vt_first_open", "vt_session_start", "type1"}));
  EXPECT_EQ(kit.client->order, (std::vector<std::string>{"start", "event:sessst", "event:lvlsta"}));
  kit.t.StepFrames(1);
  EXPECT_EQ(kit.client->starts.size(), 1u) << "start-up runs once";
}

TEST_F(CpiTestKitTest, PlayTimeIsNotCountedBeforeStartUpButStillCountedAfterRelease) {
  CpiTestKit& k = kit.MakeKit();
  kit.t.StepFrames(0);
  k.Update();  // a tick before start-up finds no record
  k.OnLevelStart();
  EXPECT_EQ(k.analytics()->eventQueue().back().Parameters()[1].FloatValue(), 0);

  std::unique_ptr<Analytics> analytics;
  engine::Ref<Vantor::HyperCasual::AdjustWrapper> wrapper;
  // Hands both services over to the caller's pointers. From here on the kit still counts and
  // stores play time and levels, but these two objects must see nothing more from it.
  k.ReleaseInnerServices(analytics, wrapper);
  ASSERT_NE(analytics, nullptr);
  ASSERT_TRUE(wrapper);
  EXPECT_EQ(k.state(), CpiTestKit::State::Released);
  const size_t queued = analytics->eventQueue().size();
  const size_t sent = kit.client->order.size();

  kit.t.StepFrames(60);
  k.OnLevelStart();
  k.OnLevelEnd(true);
  EXPECT_NEAR(k.saveData()->totalPlayTime, 1.0, 1e-6);
  EXPECT_EQ(StoredData().levelIndex, 1);
  EXPECT_EQ(analytics->eventQueue().size(), queued) << "the kit no longer reports";
  EXPECT_EQ(kit.client->order.size(), sent);
  EXPECT_EQ(wrapper->engagementTime(), 0) << "nor ticks the wrapper";
}

TEST_F(CpiTestKitTest, ALongFrameCountsAtMostTheEnginesLongestStep) {
  CpiTestKit& k = kit.MakeKit();
  kit.t.clock().SetFrameSeconds(2.0);
  kit.t.StepFrames(1);
  kit.t.engine().SetTimeScale(0);  // real time: the time scale changes nothing
  kit.t.StepFrames(1);
  // Both frames last 2 seconds on the clock and count as 1/3 each. Had the time scale of 0
  // applied, the second would add nothing and the total would be 1/3.
  EXPECT_NEAR(k.saveData()->totalPlayTime, 2.0 / 3.0, 1e-6);
}

TEST_F(CpiTestKitTest, PauseAndResumeBothStoreThePlayTime) {
  CpiTestKit& k = kit.MakeKit();
  kit.t.StepFrames(30);
  kit.t.engine().SetPaused(true);
  EXPECT_NEAR(StoredData().totalPlayTime, 0.5, 1e-6);
  // Frames stepped while paused still count here, so the record grows from 0.5 to 1.0 and the
  // resume has something new to store.
  kit.t.StepFrames(30);
  kit.t.engine().SetPaused(false);
  EXPECT_NEAR(StoredData().totalPlayTime, k.saveData()->totalPlayTime, 1e-9);
  EXPECT_NEAR(StoredData().totalPlayTime, 1.0, 1e-6);
}

// Each text is tried in a new run. 2147483648 is one above the largest int32_t, "[1]" is valid
// JSON but not an object, and the last text breaks off after the colon. Text of this kind is
// discarded as a whole: one exception is logged, and start-up goes on as if nothing had been
// stored.
TEST_F(CpiTestKitTest, DamagedStoredTextIsReportedAndTheRunCountsAsAFirstOpen) {
  for (const char* stored : {R"({"levelIndex": "three"})", R"({"levelIndex": 2147483648})",
                             // Past the signed 64-bit range: must not wrap to -1 and pass.
                             R"({"levelIndex": 18446744073709551615})", R"({"totalPlayTime": "long"})", "[1]",
                             "{\"levelIndex\":"}) {
    kit.t.Restart();
    kit.AttachClient();
    kit.log.Clear();
    kit.t.engine().preferences().SetString(CpiTestKit::kSaveDataKey, stored);
    CpiTestKit& k = kit.MakeKit();
    kit.t.StepFrames(1);
    ASSERT_EQ(kit.log.Count(engine::LogLevel::Exception), 1) << stored;
    EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Exception, CpiTestKit::kSaveDataKey)) << stored;
    EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Exception, "preferences.json")) << stored;
    EXPECT_EQ(QueuedNames(k), (std::vector<std::string>{"vt_first_open", "vt_session_start"})) << stored;
    EXPECT_EQ(StoredData().levelIndex, 0) << stored;
  }
}

TEST_F(CpiTestKitTest, StoredCountersOutOfTheirRangeAreHeldOrResetWithAWarning) {
  struct Case {
    const char* stored;
    int32_t reportedIndex;  // at the level start and its end
    int32_t storedIndexAfter;
    double playTime;
    const char* warnedAbout;  // null: no warning
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // 2147483647 stays as it is at a level end, since one more would overflow, while 2147483646
  // still moves up to it. An index of -3 is read as 0 and becomes 1 after the end. A play time of
  // -2.5 becomes 0.0, and the index 4 beside it is kept.
  const std::vector<Case> cases{
      {R"({"totalPlayTime":5.0,"levelIndex":2147483647})", kMax, kMax, 5.0, nullptr},
      {R"({"totalPlayTime":5.0,"levelIndex":2147483646})", kMax - 1, kMax, 5.0, nullptr},
      {R"({"totalPlayTime":5.0,"levelIndex":-3})", 0, 1, 5.0, "levelIndex"},
      {R"({"totalPlayTime":-2.5,"levelIndex":4})", 4, 5, 0.0, "totalPlayTime"},
  };
  for (const Case& c : cases) {
    kit.t.Restart();
    kit.AttachClient();
    kit.log.Clear();
    kit.t.engine().preferences().SetString(CpiTestKit::kSaveDataKey, c.stored);
    CpiTestKit& k = kit.MakeKit();
    k.OnLevelStart();
    k.OnLevelEnd(false);
    EXPECT_EQ(LevelIndices(k), (std::vector<int64_t>{c.reportedIndex, c.reportedIndex})) << c.stored;
    EXPECT_EQ(StoredData().levelIndex, c.storedIndexAfter) << c.stored;
    // No frame is stepped in this loop, so the play time has not grown since it was loaded.
    EXPECT_DOUBLE_EQ(StoredData().totalPlayTime, c.playTime) << c.stored;
    EXPECT_EQ(QueuedNames(k).front(), "vt_session_start") << c.stored << ": not a first open";
    EXPECT_EQ(kit.log.Count(engine::LogLevel::Exception), 0) << c.stored;
    if (c.warnedAbout) {
      EXPECT_EQ(kit.log.Count(engine::LogLevel::Warning), 1) << c.stored;
      EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Warning, c.warnedAbout)) << c.stored;
      EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Warning, CpiTestKit::kSaveDataKey)) << c.stored;
    } else {
      EXPECT_EQ(kit.log.Count(engine::LogLevel::Warning), 0) << c.stored;
    }
  }
}

TEST_F(CpiTestKitTest, EveryLevelEndIsAnnouncedToTheProgram) {
  int levelEnds = 0;
  // Adds one for each matching name. The level start in between must not count, and the level end
  // that loops must be announced once, not twice.
  kit.t.engine().onNotify = [&](std::string_view event) { levelEnds += event == "LevelEnd"; };
  CpiTestKit& k = kit.MakeKit();
  k.OnLevelEnd(false);
  k.OnLevelStart();
  k.OnLevelEnd(true);
  EXPECT_EQ(levelEnds, 2);
}

TEST_F(CpiTestKitTest, AKitWithoutItsWrapperLogsTheNullReferenceInsteadOfFailingTheCaller) {
  // Added directly instead of through MakeKit, so this kit has no wrapper. The resulting error
  // must end in the log and not in the game code that reports a level.
  CpiTestKit& k = kit.t.scene().CreateObject("Bare").AddComponent<CpiTestKit>();
  EXPECT_NO_THROW(k.OnLevelStart());
  EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Exception, "NullReferenceError"));
}

TEST_F(CpiTestKitTest, ADisabledOrInactiveKitStillCountsAsTheScenesKit) {
  for (bool disableComponent : {true, false}) {
    kit.t.engine().NewScene("Kit");
    kit.AttachClient();
    CpiTestKit& existing = kit.MakeKit();
    if (disableComponent) {
      existing.SetEnabled(false);
    } else {
      existing.object().SetActive(false);
    }
    kit.t.scene().CreateObject("Launcher").AddComponent<CpiTestKitLauncher>();
    // Two frames let the launcher look for a kit, and would give a second kit time to start and
    // show up in the client's starts.
    kit.t.StepFrames(2);
    auto kits = kit.t.scene().FindAll<CpiTestKit>(true);
    ASSERT_EQ(kits.size(), 1u) << (disableComponent ? "disabled" : "inactive");
    EXPECT_EQ(kits[0], &existing);
    EXPECT_TRUE(kit.client->starts.empty()) << "nothing was started";
  }
}

TEST_F(CpiTestKitTest, TheLauncherCreatesAKitOnlyWhenTheSceneHasNone) {
  kit.MakeKit();
  kit.t.scene().CreateObject("Launcher").AddComponent<CpiTestKitLauncher>();
  kit.t.StepFrames(2);
  EXPECT_EQ(kit.t.scene().FindAll<CpiTestKit>().size(), 1u);

  // A fresh scene and client make sure that the packages listed at the end come from the
  // launcher's own kit.
  kit.t.engine().NewScene("Other");
  kit.AttachClient();
  kit.t.scene().CreateObject("Launcher").AddComponent<CpiTestKitLauncher>();
  kit.t.StepFrames(2);
  auto kits = kit.t.scene().FindAll<CpiTestKit>();
  ASSERT_EQ(kits.size(), 1u);
  EXPECT_EQ(kits[0]->state(), CpiTestKit::State::Ready);
  EXPECT_EQ(kit.client->order, (std::vector<std::string>{"start", "event:sessst"}));
}

}  // namespace
