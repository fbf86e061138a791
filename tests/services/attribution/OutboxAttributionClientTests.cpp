/*
 * Checks the attribution client that turns each call into one JSON line in an outbox file, logs
 * it, and then hands the same text to a transport if one is attached. That order is the main rule
 * here: a package that could not be stored is neither logged as sent nor delivered. Other tests
 * cover the bound on the file's size, numbering across files, reports coming back from another
 * thread, and the client a scene uses when none was attached.
 */
#include "services/attribution/OutboxAttributionClient.h"

#include "engine/core/FileIO.h"
#include "engine/data/Json.h"
#include "services/attribution/AttributionService.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using services::AttributionConfig;
using services::AttributionEvent;
using services::OutboxAttributionClient;

namespace {

// Returns the lines in file order, oldest first, which lets the tests match an index to the order
// of the calls.
std::vector<engine::Json> OutboxLines(const std::filesystem::path& file) {
  std::vector<engine::Json> lines;
  std::istringstream text(engine::ReadFileText(file).value_or(""));
  for (std::string line; std::getline(text, line);) lines.push_back(engine::Json::parse(line));
  return lines;
}

/// A stored line without its number and time stamp: the package as the client made it.
engine::Json Package(engine::Json line) {
  // The time stamp differs from run to run, so it has to go before a package can be compared as
  // exact text.
  line.erase("seq");
  line.erase("storedAt");
  return line;
}

// Keeps the delivered texts in order. The tests hold it by shared pointer, so they can still read
// it after giving it to the client.
struct RecordingTransport : services::AttributionTransport {
  void Deliver(const std::string& packageJson) override { delivered.push_back(packageJson); }
  std::vector<std::string> delivered;
};

class OutboxTest : public ::testing::Test {
 protected:
  testing_support::QuietLog log;
  testing_support::TempDir dir;
  std::filesystem::path file = dir.path() / "attribution-outbox.jsonl";
};

TEST_F(OutboxTest, EveryPackageIsKeptInOrderAsOneJsonLineAndLoggedOnce) {
  OutboxAttributionClient client(file);
  AttributionConfig config;
  config.appToken = "app123456789";
  config.environment = services::AttributionEnvironment::Production;
  config.costDataInAttribution = true;
  config.receiverName = "CpiKit";
  client.Start(config);
  AttributionEvent purchase("buy001");
  purchase.SetRevenue(1.5, "EUR");
  purchase.AddCallbackParameter("id", "gems");
  client.TrackEvent(AttributionEvent("sess01"));
  client.TrackEvent(purchase);
  services::AdRevenue revenue("applovin_max_sdk");
  revenue.SetRevenue(0.01, "USD");
  revenue.adRevenueUnit = "unit";
  client.TrackAdRevenue(revenue);
  client.CheckForNewAttStatus();

  auto lines = OutboxLines(file);
  ASSERT_EQ(lines.size(), 5u);
  // Numbers start at 1, so the line at index 0 has number 1 and the fifth has number 5.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["seq"], i + 1);
  for (auto& line : lines) line = Package(line);
  // Comparing the dumped text fixes the order of the keys as well as their values, and shows that
  // an absent callback is written as false.
  EXPECT_EQ(lines[0].dump(), R"({"kind":"start","appToken":"app123456789","environment":"production",)"
                             R"("costDataInAttribution":true,"attributionCallback":false,"receiverName":"CpiKit"})");
  // An event without revenue or parameters has no keys for them, unlike the purchase below.
  EXPECT_EQ(lines[1].dump(), R"({"kind":"event","token":"sess01"})");
  EXPECT_EQ(lines[2].dump(),
            R"({"kind":"event","token":"buy001","revenue":1.5,"currency":"EUR","callbackParameters":[["id","gems"]]})");
  EXPECT_EQ(lines[3]["kind"], "adRevenue");
  EXPECT_EQ(lines[3]["currency"], "USD");
  EXPECT_EQ(lines[3]["unit"], "unit");
  // Reading a missing key this way yields null, so this holds whether network was left out or
  // written as null.
  EXPECT_TRUE(lines[3]["network"].is_null());
  EXPECT_EQ(lines[4].dump(), R"({"kind":"checkForNewAttStatus"})");

  auto info = log.Messages(engine::LogLevel::Info);
  ASSERT_EQ(info.size(), 5u);
  // The time stamp's value is not known here, so the text before it and the text after it are
  // looked for separately.
  EXPECT_NE(info[1].find(R"({"seq":2,"storedAt":")"), std::string::npos) << info[1];
  EXPECT_NE(info[1].find(R"("kind":"event","token":"sess01"})"), std::string::npos) << info[1];
}

TEST_F(OutboxTest, PackagesOfEarlierRunsAreKept) {
  // Each temporary client is destroyed at the end of its statement, so the second one finds the
  // file as an earlier run would have left it.
  OutboxAttributionClient(file).TrackEvent(AttributionEvent("first1"));
  OutboxAttributionClient(file).TrackEvent(AttributionEvent("second"));
  auto lines = OutboxLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["token"], "first1");
  EXPECT_EQ(lines[1]["token"], "second");
}

TEST_F(OutboxTest, APackageThatCannotBeStoredIsAnErrorNamingTheFileAndIsNeverLoggedAsSent) {
  // A folder where the file should be: the outbox cannot be opened.
  std::filesystem::create_directories(file);
  OutboxAttributionClient client(file);
  auto transport = std::make_shared<RecordingTransport>();
  client.SetTransport(transport);
  client.TrackEvent(AttributionEvent("lost01"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, file.string()));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "lost01"));
  EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "lost01"));
  EXPECT_TRUE(transport->delivered.empty());

  // The same client is used again once the folder is gone: a failed store must not leave it unable
  // to open the file later.
  std::filesystem::remove(file);
  client.TrackEvent(AttributionEvent("next01"));
  auto lines = OutboxLines(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["token"], "next01");
  EXPECT_EQ(lines[0]["seq"], 1) << "the lost package used no number";
  EXPECT_EQ(transport->delivered.size(), 1u);
}

TEST_F(OutboxTest, AnOutboxPastItsBoundKeepsItsNewestPackagesInTwoFiles) {
  OutboxAttributionClient client(file, 1000);
  // A line here takes about 80 bytes, so some 12 fit into 1000 and a hundred events pass the bound
  // several times.
  for (int i = 0; i < 100; ++i) client.TrackEvent(AttributionEvent("eng001"));
  EXPECT_LE(std::filesystem::file_size(file), 1000u);
  auto rotated = OutboxLines(services::JsonLinesOutbox::RotatedPath(file));
  auto current = OutboxLines(file);
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(rotated.empty());
  EXPECT_EQ(current.back()["seq"], 100);
  // The current file must begin right after the rotated one ends, or packages were lost in the
  // move.
  EXPECT_EQ(rotated.back()["seq"].get<int>() + 1, current.front()["seq"].get<int>());
}

TEST_F(OutboxTest, AnAttachedTransportGetsEachPackageAfterItIsStored) {
  OutboxAttributionClient client(file);
  auto transport = std::make_shared<RecordingTransport>();
  client.SetTransport(transport);
  client.TrackEvent(AttributionEvent("sess01"));
  ASSERT_EQ(transport->delivered.size(), 1u);
  // The transport gets the whole stored line, with its number and time stamp, not the bare
  // package.
  EXPECT_EQ(transport->delivered[0], OutboxLines(file)[0].dump());
}

TEST_F(OutboxTest, AttributionReportsReachTheCallbackGivenAtStartFromAnyThread) {
  OutboxAttributionClient client(file);
  client.ReportAttribution({});  // before start: nobody to tell
  std::vector<std::string> networks;
  AttributionConfig config;
  // The callback holds a reference to networks, which is declared before the thread and outlives
  // it.
  config.attributionChanged = [&](const services::AttributionData& data) {
    networks.push_back(data.network.value_or(""));
  };
  client.Start(config);
  std::thread service([&] {
    services::AttributionData data;
    data.network = "Organic";
    client.ReportAttribution(data);
  });
  // The join orders the callback's write before the read below, so the list needs no lock. One
  // entry also shows that the report made before the start was not kept for later.
  service.join();
  EXPECT_EQ(networks, std::vector<std::string>{"Organic"});
}

TEST(AttributionService, WithoutAnAttachedClientTheSceneWritesToTheOutboxInTheDataFolder) {
  testing_support::QuietLog log;
  testing_support::TestEngine t;
  // No frame is stepped first: a package tracked right after the scene is built must already reach
  // the file.
  t.scene().System<services::AttributionService>().client().TrackEvent(AttributionEvent("sess01"));
  auto lines = OutboxLines(t.dataDir() / OutboxAttributionClient::kOutboxFileName);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["token"], "sess01");
}

}  // namespace
