/*
 * Runs analytics events through the outbox back end into a real store file, then reads the file
 * back as JSON to check names, order, parameters and sequence numbers. The fixture's store takes
 * its time from a plain number that a test can move. Events wait in the queue until Poll() has got
 * the store ready, and the next ManualUpdate() then writes them out, so the tests that drive the
 * queue by hand call the two in that order.
 */
#include "kit/cpitest/OutboxFirebaseWrapper.h"

#include "engine/core/FileIO.h"
#include "services/analytics/AnalyticsStore.h"
#include "tests/kit/cpitest/KitTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using Vantor::HyperCasual::Analytics;
using Vantor::HyperCasual::OutboxFirebaseWrapper;

namespace {

// A file that can't be read gives the same empty list as an empty file, so a test can call this
// before anything has been stored. Each line has to be a complete JSON document by itself.
std::vector<engine::Json> Lines(const std::filesystem::path& file) {
  std::vector<engine::Json> lines;
  std::istringstream text(engine::ReadFileText(file).value_or(""));
  for (std::string line; std::getline(text, line);) lines.push_back(engine::Json::parse(line));
  return lines;
}

class OutboxFirebaseWrapperTest : public ::testing::Test {
 protected:
  // The clock lambda captures the fixture and reads `now` each time it is called, so changing
  // `now` later moves the time of a store that already exists. The store must not ask for the time
  // after the fixture is gone.
  std::shared_ptr<services::AnalyticsStore> MakeStore() {
    return std::make_shared<services::AnalyticsStore>(file, [this] { return now; });
  }
  // The play time is half the index, so index 1 carries 0.5, the value the stored line is compared
  // with.
  void AddLevelStart(Analytics& analytics, int64_t index) {
    analytics.AddEvent(Analytics::EventType::LevelStart,
                       Analytics::MakeParams({Analytics::Param("level_index", index),
                                              Analytics::Param("total_play_time", 0.5 * index)}));
  }
  std::vector<std::string> EventNames() {
    std::vector<std::string> names;
    for (const auto& line : Lines(file)) names.push_back(line["event"]);
    return names;
  }

  // Must stay declared before `file`, whose initialiser asks this scene for its data folder.
  kit_tests::KitScene kit;
  std::filesystem::path file = kit.t.dataDir() / services::AnalyticsStore::kOutboxFileName;
  double now = 0;
};

TEST_F(OutboxFirebaseWrapperTest, EventsTrackedWhileTheStoreStartsAreStoredInOrderOnceItIsReady) {
  auto store = MakeStore();
  Analytics analytics(kit.MakeWrapper());
  analytics.SetFirebase(std::make_shared<OutboxFirebaseWrapper>(store));
  analytics.Initialize(true);
  AddLevelStart(analytics, 0);
  analytics.ManualUpdate();
  // Initialize(true) queued two events, first open and session start, and the level start makes
  // three.
  EXPECT_EQ(analytics.eventQueue().size(), 3u) << "nothing leaves while the store initializes";
  EXPECT_TRUE(Lines(file).empty());

  store->Poll();
  analytics.ManualUpdate();
  EXPECT_TRUE(analytics.eventQueue().empty());
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"vt_first_open", "vt_session_start", "level_start"}));
  AddLevelStart(analytics, 1);  // with the store ready an add goes out at once
  auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3]["type"], "LevelStart");
  EXPECT_EQ(lines[3]["params"], engine::Json::parse(R"([{"name":"level_index","value":1},)"
                                                    R"({"name":"total_play_time","value":0.5}])"));
  // Sequence numbers count from 1 without gaps, also across the queued events and the one sent
  // directly.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["seq"], i + 1);
}

TEST_F(OutboxFirebaseWrapperTest, WithoutABackEndThatTakesThemTheQueueKeepsItsNewestEventsWithinItsBound) {
  struct Case {
    const char* name;
    bool failingStore;
  };
  for (const Case c : {Case{"no back end", false}, Case{"a store whose file will not open", true}}) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so the counts below cover that case alone.
    testing_support::QuietLog log;
    std::shared_ptr<services::AnalyticsStore> store;
    Analytics analytics(kit.MakeWrapper());
    if (c.failingStore) {
      // A folder at the file's own path makes every attempt to open the file fail until the folder
      // is removed.
      std::filesystem::create_directories(file);
      store = MakeStore();
      analytics.SetFirebase(std::make_shared<OutboxFirebaseWrapper>(store));
    }
    const int64_t added = Analytics::kMaxQueuedEvents + 500;
    // The clock moves half a second per event, more than 250 seconds in all, yet a single error is
    // expected from the failing store.
    for (int64_t i = 0; i < added; ++i, now += 0.5) {
      AddLevelStart(analytics, i);
      if (store) store->Poll();
      analytics.ManualUpdate();
    }
    ASSERT_EQ(analytics.eventQueue().size(), Analytics::kMaxQueuedEvents);
    // The oldest events are the ones dropped: with a bound of N, indices 0 to N + 499 are added, 0
    // to 499 go, and the front holds N + 500 - N = 500.
    EXPECT_EQ(analytics.eventQueue().front().Parameters()[0].IntValue(), added - int64_t(Analytics::kMaxQueuedEvents));
    EXPECT_EQ(analytics.eventQueue().back().Parameters()[0].IntValue(), added - 1);
    EXPECT_EQ(analytics.droppedEvents(), 500u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1) << "one warning for all that were dropped";
    EXPECT_EQ(log.Count(engine::LogLevel::Error), c.failingStore ? 1 : 0);

    if (c.failingStore) {
      // Once the file can be opened, what the queue kept is stored in order.
      std::filesystem::remove(file);
      // Moves the clock on by the retry interval, so that the next Poll() tries the file again.
      now += services::AnalyticsStore::kRetrySeconds;
      store->Poll();
      analytics.ManualUpdate();
      auto lines = Lines(file);
      ASSERT_EQ(lines.size(), Analytics::kMaxQueuedEvents);
      EXPECT_EQ(lines.front()["params"][0]["value"], 500);
      std::filesystem::remove(file);
    }
  }
}

TEST_F(OutboxFirebaseWrapperTest, TheKitStoresItsSessionAndLevelEventsThroughTheScenesStore) {
  // Replaces the null store that KitScene set, before the kit is made and can queue its first
  // events.
  kit.t.scene().System<services::AnalyticsService>().SetStore(MakeStore());
  Vantor::HyperCasual::CpiTestKit& k = kit.MakeKit();
  // Nothing here calls Poll() or ManualUpdate(): this one frame has to start the kit and get the
  // store ready, so that both level events below go out at once.
  kit.t.StepFrames(1);
  k.OnLevelStart();
  k.OnLevelEnd(false);
  EXPECT_TRUE(k.analytics()->eventQueue().empty());
  EXPECT_EQ(EventNames(),
            (std::vector<std::string>{"vt_first_open", "vt_session_start", "level_start", "level_end"}));
  auto lines = Lines(file);
  EXPECT_EQ(lines[3]["params"][0], engine::Json::parse(R"({"name":"level_index","value":0})"));
}

TEST(OutboxFirebaseWrapperNames, BuiltInTypesAndParameterKindsGetTheirStoredNames) {
  const auto params = Analytics::MakeParams({Analytics::Param(Analytics::ParamType::LevelName, "Combat1"),
                                             Analytics::Param(Analytics::ParamType::Index, int64_t{4}),
                                             Analytics::Param("score", 2.5)});
  struct Case {
    Analytics::Event event;
    const char* name;
  };
  for (const Case& c : {Case{Analytics::Event(Analytics::EventType::AppOpen, params), "app_open"},
                        Case{Analytics::Event(Analytics::EventType::LevelEnd, params), "level_end"},
                        Case{Analytics::Event(std::string("vt_error"), params), "vt_error"}})
    EXPECT_EQ(OutboxFirebaseWrapper::EventName(c.event), c.name);
  // Values keep their kind in the JSON (text, integer, fraction) and their order, while built-in
  // parameter types turn into lower-case names with underscores.
  EXPECT_EQ(OutboxFirebaseWrapper::Parameters(Analytics::Event(Analytics::EventType::AppOpen, params)),
            engine::Json::parse(R"([{"name":"level_name","value":"Combat1"},{"name":"index","value":4},)"
                                R"({"name":"score","value":2.5}])"));
}

}  // namespace
