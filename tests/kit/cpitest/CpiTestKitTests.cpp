#include "kit/cpitest/CpiTestKit.h"
#include "kit/cpitest/CpiTestKitLauncher.h"
#include "engine/core/FileIO.h"
#include "tests/kit/cpitest/KitTestSupport.h"

#include <gtest/gtest.h>

using Vantor::HyperCasual::Analytics;
using Vantor::HyperCasual::CpiTestKit;
using Vantor::HyperCasual::CpiTestKitLauncher;

namespace {

class CpiTestKitTest : public ::testing::Test {
 protected:
  std::string Stored() { return kit.t.engine().preferences().GetString(CpiTestKit::kSaveDataKey); }
  CpiTestKit::SaveData StoredData() { return CpiTestKit::SaveDataFromJson(Stored()); }
  std::vector<std::string> QueuedNames(const CpiTestKit& k) {
    std::vector<std::string> names;
    for (const auto& e : k.analytics()->eventQueue()) names.push_back(kit_tests::RecordingFirebase::Name(e));
    return names;
  }
  /// "level_index" of every queued level event, in order.
  std::vector<int64_t> LevelIndices(const CpiTestKit& k) {
    std::vector<int64_t> indices;
    for (const auto& e : k.analytics()->eventQueue())
      if (e.Type() != Analytics::EventType::Custom) indices.push_back(e.Parameters().at(0).IntValue());
    return indices;
  }

  kit_tests::KitScene kit;
};

TEST_F(CpiTestKitTest, FirstRunStoresZerosBeforeReportingThenQueuesFirstOpenAndSessionStart) {
  std::string storedWhenServiceStarted;
  kit.client->onStart = [&] { storedWhenServiceStarted = Stored(); };
  CpiTestKit& k = kit.MakeKit();
  EXPECT_EQ(Stored(), "");
  kit.t.StepFrames(1);

  ASSERT_EQ(k.state(), CpiTestKit::State::Ready);
  EXPECT_EQ(storedWhenServiceStarted, R"({"totalPlayTime":0.0,"levelIndex":0})");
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
  const double playedBefore = StoredData().totalPlayTime;

  kit.t.Restart();
  kit.AttachClient();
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
  EXPECT_NEAR(k.saveData()->totalPlayTime, 2.0 / 3.0, 1e-6);
}

TEST_F(CpiTestKitTest, PauseAndResumeBothStoreThePlayTime) {
  CpiTestKit& k = kit.MakeKit();
  kit.t.StepFrames(30);
  kit.t.engine().SetPaused(true);
  EXPECT_NEAR(StoredData().totalPlayTime, 0.5, 1e-6);
  kit.t.StepFrames(30);
  kit.t.engine().SetPaused(false);
  EXPECT_NEAR(StoredData().totalPlayTime, k.saveData()->totalPlayTime, 1e-9);
  EXPECT_NEAR(StoredData().totalPlayTime, 1.0, 1e-6);
}

TEST_F(CpiTestKitTest, DamagedStoredTextIsReportedAndTheRunCountsAsAFirstOpen) {
  kit.t.engine().preferences().SetString(CpiTestKit::kSaveDataKey, "{\"levelIndex\": \"three\"}");
  CpiTestKit& k = kit.MakeKit();
  kit.t.StepFrames(1);
  ASSERT_EQ(kit.log.Count(engine::LogLevel::Exception), 1);
  EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Exception, CpiTestKit::kSaveDataKey));
  EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Exception, "preferences.json"));
  EXPECT_EQ(QueuedNames(k), (std::vector<std::string>{"vt_first_open", "vt_session_start"}));
  EXPECT_EQ(StoredData().levelIndex, 0);
}

TEST_F(CpiTestKitTest, EveryLevelEndIsAnnouncedToTheProgram) {
  int levelEnds = 0;
  kit.t.engine().onNotify = [&](std::string_view event) { levelEnds += event == "LevelEnd"; };
  CpiTestKit& k = kit.MakeKit();
  k.OnLevelEnd(false);
  k.OnLevelStart();
  k.OnLevelEnd(true);
  EXPECT_EQ(levelEnds, 2);
}

TEST_F(CpiTestKitTest, AKitWithoutItsWrapperLogsTheNullReferenceInsteadOfFailingTheCaller) {
  CpiTestKit& k = kit.t.scene().CreateObject("Bare").AddComponent<CpiTestKit>();
  EXPECT_NO_THROW(k.OnLevelStart());
  EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Exception, "NullReferenceError"));
}

TEST_F(CpiTestKitTest, TheLauncherCreatesAKitOnlyWhenTheSceneHasNone) {
  kit.MakeKit();
  kit.t.scene().CreateObject("Launcher").AddComponent<CpiTestKitLauncher>();
  kit.t.StepFrames(2);
  EXPECT_EQ(kit.t.scene().FindAll<CpiTestKit>().size(), 1u);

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
