/*
 * Checks what AdjustWrapper sends to the attribution service, using a client that records calls
 * instead of a real service. ManualStart configures the client and must come before the level
 * calls; after it, level, purchase and advertising calls become events, and ManualUpdate sends an
 * engagement event whenever enough time has been counted. In the other direction the service
 * reports attribution through a callback, possibly on another thread, and the wrapper publishes it
 * as a new record. Tokens come from ScriptedKeys, whose values are shared, so a test that changes
 * them does so before making its wrapper.
 */
#include "kit/cpitest/AdjustWrapper.h"
#include "tests/kit/cpitest/KitTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Vantor::HyperCasual::AdjustWrapper;
using Vantor::HyperCasual::Analytics;
using kit_tests::ScriptedKeys;

namespace {

class AdjustWrapperTest : public ::testing::Test {
 protected:
  /// Steps frames, ticking the wrapper as the kit does, and returns the frames at
  /// which an engagement event went out.
  std::vector<int> TickFrames(int frames) {
    // Frames are numbered from 1, and a frame is listed once however many events it sends.
    std::vector<int> engagementFrames;
    for (int frame = 1; frame <= frames; ++frame) {
      kit.t.StepFrames(1);
      // Counted after the step and before the update, so only events sent by ManualUpdate itself
      // are noticed.
      size_t before = kit.client->events.size();
      wrapper.ManualUpdate();
      if (kit.client->events.size() > before) engagementFrames.push_back(frame);
    }
    return engagementFrames;
  }
  std::vector<std::string> Tokens() const {
    std::vector<std::string> out;
    // An absent token gets a visible word, so a failed comparison shows it apart from an empty
    // one.
    for (const auto& e : kit.client->events) out.push_back(e.token.value_or("<absent>"));
    return out;
  }

  kit_tests::KitScene kit;
  // Declared after kit, which creates it. The name given here comes back as the receiver name in
  // the configuration.
  AdjustWrapper& wrapper = kit.MakeWrapper("CpiKit");
};

TEST_F(AdjustWrapperTest, StartConfiguresTheServiceForProductionWithCostDataThenSendsTheSessionStart) {
  wrapper.ManualStart();
  ASSERT_EQ(kit.client->starts.size(), 1u);
  const auto& config = kit.client->starts[0];
  EXPECT_EQ(config.appToken, "apptoken1234");
  EXPECT_EQ(config.environment, services::AttributionEnvironment::Production);
  EXPECT_TRUE(config.costDataInAttribution);
  EXPECT_TRUE(static_cast<bool>(config.attributionChanged));
  EXPECT_EQ(config.receiverName, "CpiKit");
  // The shared order list shows what two separate lists could not: the service is started before
  // the first event goes out.
  EXPECT_EQ(kit.client->order, (std::vector<std::string>{"start", "event:sessst"}));
  EXPECT_TRUE(kit.client->events[0].callbackParameters.empty());
  EXPECT_EQ(kit.client->events[0].revenue, std::nullopt);
}

TEST_F(AdjustWrapperTest, ALevelEndThatLoopsSendsTheLevelEndThenTheLevelLoop) {
  wrapper.ManualStart();
  wrapper.OnLevelEnd(false);
  wrapper.OnLevelEnd(true);
  // A looping level end adds the loop event after the end event and does not replace it.
  EXPECT_EQ(Tokens(), (std::vector<std::string>{"sessst", "lvlend", "lvlend", "lvloop"}));
}

TEST_F(AdjustWrapperTest, EmptyAndAbsentTokensSendNothing) {
  struct Case {
    const char* what;
    std::optional<std::string> token;
  };
  for (const Case& c : {Case{"absent", std::nullopt}, Case{"empty", std::string()}}) {
    // A new client for each case, so its call list holds nothing from the case before.
    kit.AttachClient();
    auto& keys = ScriptedKeys::values();
    keys.sessionStart = keys.levelStart = keys.levelEnd = keys.levelLoop = keys.engagement = c.token;
    AdjustWrapper& w = kit.MakeWrapper();
    // Shorter than one frame of 1/60 s, so an engagement event is due at the first update. With
    // the usual interval its absence would prove nothing.
    w.engagementEventInterval = 0.01f;
    w.ManualStart();
    w.OnLevelStart();
    w.OnLevelEnd(true);
    kit.t.StepFrames(1);
    w.ManualUpdate();
    EXPECT_EQ(kit.client->order, std::vector<std::string>{"start"}) << c.what;
  }
}

TEST_F(AdjustWrapperTest, EngagementEventsGoOutEvery30CountedSecondsAt60FramesPerSecond) {
  wrapper.ManualStart();
  // Removes the session start, so that the first event left is an engagement event.
  kit.client->events.clear();
  // The clock is a 32-bit float sum of frame times, so an event may fall one frame late.
  std::vector<int> frames = TickFrames(3 * 1800 + 3);
  // 30 s at 60 frames per second are 1800 frames; the three extra frames leave room for late
  // events.
  ASSERT_EQ(frames.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The limits are multiples of 1800 from the start, not distances from the previous event, so
    // lateness may not add up from one event to the next.
    EXPECT_GE(frames[i], 1800 * (i + 1)) << "event " << i + 1;
    EXPECT_LE(frames[i], 1800 * (i + 1) + 1) << "event " << i + 1;
  }
  EXPECT_EQ(kit.client->events[0].token, "engage");
}

TEST_F(AdjustWrapperTest, AtFiveFramesPerSecondEachFrameCountsAsOnlyFiveHundredthsOfASecond) {
  kit.t.clock().SetFrameSeconds(0.2);
  wrapper.ManualStart();
  kit.client->events.clear();
  std::vector<int> frames = TickFrames(601);
  // 30 counted seconds at 0.05 s a frame: 600 frames, two minutes of real time.
  ASSERT_EQ(frames.size(), 1u);
  // Counting the full 0.2 s of each frame would send the first event at frame 150 and give four of
  // them in this run.
  EXPECT_GE(frames[0], 600);
  EXPECT_LE(frames[0], 601);
}

TEST_F(AdjustWrapperTest, AdvertisingRevenueIsAlwaysInDollarsFromTheMediationSource) {
  wrapper.ManualStart();
  // The call has no currency argument, and an absent network is passed on as absent, not as empty
  // text.
  wrapper.SendMaxRevenueEvent(0.002, std::nullopt, "unit", std::nullopt);
  ASSERT_EQ(kit.client->adRevenues.size(), 1u);
  EXPECT_EQ(kit.client->adRevenues[0].source, "applovin_max_sdk");
  EXPECT_EQ(kit.client->adRevenues[0].currency, "USD");
  EXPECT_EQ(kit.client->adRevenues[0].revenue, 0.002);
  EXPECT_EQ(kit.client->adRevenues[0].adRevenueNetwork, std::nullopt);
}

TEST_F(AdjustWrapperTest, APurchaseIsSentEvenWithAnAbsentToken) {
  wrapper.ManualStart();
  wrapper.SendPurchaseEvent(4.5, "JPY");
  // The first event is the session start. Unlike the level events, a purchase is not dropped for
  // want of a token, so its revenue still reaches the client.
  ASSERT_EQ(kit.client->events.size(), 2u);
  EXPECT_EQ(kit.client->events[1].token, std::nullopt);
  EXPECT_EQ(kit.client->events[1].revenue, 4.5);
  EXPECT_EQ(kit.client->events[1].currency, "JPY");
}

TEST_F(AdjustWrapperTest, TheTrackingStatusCheckIsLoggedOnlyWhenTheGameAsksForIt) {
  wrapper.ManualStart();
  wrapper.OnMaxSdkInitialized();
  EXPECT_FALSE(kit.log.Contains("Adjust.checkForNewAttStatus() called."));
  wrapper.CheckNewAttStatus();
  EXPECT_EQ(kit.log.Messages(engine::LogLevel::Info).back(), "Adjust.checkForNewAttStatus() called.");
  // Both calls reach the service, the one after the advertising SDK's start and the one made by
  // the game; only the latter writes to the log.
  EXPECT_EQ(std::count(kit.client->order.begin(), kit.client->order.end(), "checkForNewAttStatus"), 2);
}

TEST_F(AdjustWrapperTest, LevelOperationsBeforeStartRaiseTheNullReferenceError) {
  // Called directly and not from the engine's loop, so the error reaches the test as a C++
  // exception.
  EXPECT_THROW(wrapper.OnLevelStart(), engine::NullReferenceError);
  EXPECT_TRUE(kit.client->order.empty());
}

TEST(AdjustWrapperAttribution, TextFormWithEveryValueAbsentPrintsEmptyValuesAndACostOfZero) {
  EXPECT_EQ(AdjustWrapper::AttributionInfo{}.ToString(),
            "[AttributeionInfo]\n\tAdId: \n\tNetwork: \n\tAdGroup: \n\tCampaign: \n\tCreative: \n"
            "\tClickLabel: \n\tTrackerName: \n\tTrackerToken: \n\tCostType: \n\tCostAmount: 0\n"
            "\tCostCurrency: \n\tFbInstallReferrer: \n");
}

TEST_F(AdjustWrapperTest, AnAttributionReportReplacesTheDataAndLogsItsTextForm) {
  wrapper.ManualStart();
  // Null until the first report, so readers must check before using it.
  EXPECT_EQ(wrapper.Attribution(), nullptr);
  services::AttributionData data;
  data.network = "Organic";
  data.costAmount = 0.75;
  kit.client->ReportAttribution(data);
  // Holding this pointer keeps the first record alive and unchanged after the next report replaces
  // it.
  auto first = wrapper.Attribution();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Network, "Organic");
  EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Info, "\tNetwork: Organic\n"));
  EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Info, "\tCostAmount: 0.75\n"));

  kit.client->ReportAttribution(services::AttributionData{});
  EXPECT_NE(wrapper.Attribution(), first) << "a new record, not the old one updated";
  EXPECT_EQ(first->Network, "Organic");
  // A value missing from the new report is absent; it is not carried over from the old record.
  EXPECT_EQ(wrapper.Attribution()->Network, std::nullopt);
}

TEST_F(AdjustWrapperTest, AttributionReportedFromAnotherThreadIsReadSafelyOnTheMainThread) {
  wrapper.ManualStart();
  constexpr int kReports = 2000;
  std::atomic<bool> done{false};
  std::thread service([&] {
    for (int i = 0; i < kReports; ++i) {
      services::AttributionData data;
      // Both fields come from i, so a record that mixes two reports would show a campaign number
      // different from its cost.
      data.campaign = "campaign-" + std::to_string(i);
      data.costAmount = i;
      kit.client->ReportAttribution(data);
    }
    // Set after the last report, so the reading loop overlaps with the reports for as long as they
    // arrive.
    done = true;
  });
  // Each record read must be whole: its campaign and cost come from the same report.
  int reads = 0;
  int tornReads = 0;
  // The second condition forces at least one read even if the thread finishes before the loop
  // begins.
  while (!done || reads == 0) {
    // A null record only means that no report has arrived yet and is not counted as torn.
    if (auto info = wrapper.Attribution()) {
      if (!info->Campaign || !info->CostAmount ||
          *info->Campaign != "campaign-" + std::to_string(static_cast<int>(*info->CostAmount)))
        ++tornReads;
    }
    ++reads;
  }
  service.join();
  EXPECT_EQ(tornReads, 0);
  // After the join no report can follow, so the last one, campaign-1999, must be the one kept.
  EXPECT_EQ(wrapper.Attribution()->Campaign, "campaign-" + std::to_string(kReports - 1));
}

TEST_F(AdjustWrapperTest, AnAttributionReportAfterTheWrapperIsGoneIsHarmless) {
  wrapper.ManualStart();
  // Destroys the wrapper at once, while the client still holds the callback it was given at the
  // start. The fixture's wrapper reference must not be used after this.
  kit.t.scene().DestroyNow(wrapper.object());
  kit.client->ReportAttribution(services::AttributionData{});
  EXPECT_TRUE(kit.log.Contains(engine::LogLevel::Info, "[AttributeionInfo]"));
}

struct ParameterCase {
  const char* what;
  Analytics::Param param;
  // Absent when the parameter must be left out of the event.
  std::optional<std::pair<std::string, std::string>> expected;
};

TEST(AdjustWrapperParameters, EachParameterBecomesANameAndValueText) {
  const ParameterCase cases[] = {
      {"a float has 18 decimals", Analytics::Param("ratio", 1.5), std::pair{"ratio", "1.500000000000000000"}},
      {"an int is decimal", Analytics::Param("level_index", int64_t{-42}), std::pair{"level_index", "-42"}},
      {"a string is itself", Analytics::Param("id", "gems"), std::pair{"id", "gems"}},
      {"the level-name kind", Analytics::Param(Analytics::ParamType::LevelName, "L1"), std::pair{"level_name", "L1"}},
      {"the index kind", Analytics::Param(Analytics::ParamType::Index, 7), std::pair{"index", "7"}},
      {"an empty custom name is skipped", Analytics::Param("", 1), std::nullopt},
      {"a custom kind without a name is skipped", Analytics::Param(Analytics::ParamType::Custom, 1), std::nullopt},
  };
  for (const auto& c : cases) {
    // A new event each time, so exactly one parameter, or none, can come from the call being
    // tested.
    services::AttributionEvent event("token1");
    AdjustWrapper::AddParameter(event, c.param);
    if (c.expected) {
      ASSERT_EQ(event.callbackParameters.size(), 1u) << c.what;
      EXPECT_EQ(event.callbackParameters[0], *c.expected) << c.what;
    } else {
      EXPECT_TRUE(event.callbackParameters.empty()) << c.what;
    }
  }
}

}  // namespace
