/*
 * Runs the analytics store against a real outbox file in a temporary folder, on a clock that the
 * tests move by hand, and reads the file back as JSON to see what was kept. Building a store does
 * not open its file: Poll does, so the tests poll before they expect an event to be accepted. The
 * last test takes the store from an engine's scene instead, where stepping a frame does the
 * opening and the engine's clock gives the time.
 */
#include "services/analytics/AnalyticsStore.h"

#include "engine/core/FileIO.h"
#include "services/analytics/AnalyticsService.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <sstream>

using services::AnalyticsStore;

namespace {

// A missing or unreadable file gives no lines, while a line that is not valid JSON throws and so
// fails the calling test.
std::vector<engine::Json> Lines(const std::filesystem::path& file) {
  std::vector<engine::Json> lines;
  std::istringstream text(engine::ReadFileText(file).value_or(""));
  for (std::string line; std::getline(text, line);) lines.push_back(engine::Json::parse(line));
  return lines;
}

class AnalyticsStoreTest : public ::testing::Test {
 protected:
  testing_support::QuietLog log;
  testing_support::TempDir dir;
  std::filesystem::path file = dir.path() / AnalyticsStore::kOutboxFileName;
  double now = 0;
  // Reads now through the fixture at each call, so assigning now is enough to move time for a
  // store already built.
  std::function<double()> clock = [this] { return now; };
};

TEST_F(AnalyticsStoreTest, EveryLineCarriesItsSessionAndTimeAndEachRunIsANewSession) {
  {
    AnalyticsStore store(file, clock);
    EXPECT_TRUE(store.initializing());
    store.Poll();
    ASSERT_TRUE(store.ready());
    now = 1.5;
    EXPECT_TRUE(store.StoreEvent("vt_session_start", "Custom", {{{"name", "version"}, {"value", "1.0"}}}));
    now = 2.25;
    EXPECT_TRUE(store.StoreUserProperties({{"cohort", "b"}}));
  }
  // The first store is gone by now and left session 1 and number 2 on the last line, so this one
  // takes session 2 and its first line gets number 3.
  AnalyticsStore next(file, clock);
  next.Poll();
  EXPECT_EQ(next.session(), 2);
  next.StoreEvent("level_start", "LevelStart", engine::Json::array());

  auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["session"], 1);
  EXPECT_EQ(lines[0]["time"], 1.5);
  EXPECT_EQ(lines[0]["event"], "vt_session_start");
  EXPECT_EQ(lines[0]["params"][0]["value"], "1.0");
  EXPECT_EQ(lines[1]["kind"], "userProperty");
  EXPECT_EQ(lines[1]["properties"], engine::Json::parse(R"([["cohort","b"]])"));
  EXPECT_EQ(lines[2]["session"], 2);
  EXPECT_EQ(lines[2]["seq"], 3);
}

TEST_F(AnalyticsStoreTest, AFileThatWillNotOpenIsReportedOnceAndTriedAgainLater) {
  std::filesystem::create_directories(file);  // a folder in the way
  AnalyticsStore store(file, clock);
  for (int i = 0; i < 10; ++i, now += 1) store.Poll();
  EXPECT_TRUE(store.initializing());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, file.string()));
  EXPECT_FALSE(store.StoreEvent("vt_error", "Custom", engine::Json::array())) << "never reported as stored";

  std::filesystem::remove(file);
  // The loop left now at 10, so adding the full interval makes a new attempt due, whenever the
  // last one was made.
  now += AnalyticsStore::kRetrySeconds;
  store.Poll();
  EXPECT_TRUE(store.ready());
  EXPECT_TRUE(store.StoreEvent("vt_error", "Custom", engine::Json::array()));
  EXPECT_EQ(Lines(file).size(), 1u);
}

TEST_F(AnalyticsStoreTest, ASessionNumberThatCannotGoOnStartsAgainFromOne) {
  // The first number is the largest a signed 64-bit integer holds, so adding one would overflow;
  // the others are negative and a string.
  for (const char* last : {R"({"seq":1,"session":9223372036854775807})", R"({"seq":1,"session":-4})",
                           R"({"seq":1,"session":"2"})"}) {
    engine::WriteFileAtomic(file, std::string(last) + "\n");
    AnalyticsStore store(file, clock);
    store.Poll();
    EXPECT_EQ(store.session(), 1) << last;
  }
}

TEST(AnalyticsService, TheSceneStoreWritesToTheDataFolderAndOpensBeforeTheFramesUpdates) {
  testing_support::QuietLog log;
  testing_support::TestEngine t;
  auto store = t.scene().System<services::AnalyticsService>().store();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->initializing());
  t.StepFrames(1);
  ASSERT_TRUE(store->ready());
  store->StoreEvent("level_end", "LevelEnd", engine::Json::array());
  auto lines = Lines(t.dataDir() / AnalyticsStore::kOutboxFileName);
  ASSERT_EQ(lines.size(), 1u);
  // One frame of the default 1/60 second has passed, so the stamp is about 0.0167.
  EXPECT_NEAR(lines[0]["time"].get<double>(), 1.0 / 60, 1e-9) << "the run's own clock";
}

}  // namespace
