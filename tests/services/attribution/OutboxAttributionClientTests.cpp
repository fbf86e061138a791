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

std::vector<engine::Json> OutboxLines(const std::filesystem::path& file) {
  std::vector<engine::Json> lines;
  std::istringstream text(engine::ReadFileText(file).value_or(""));
  for (std::string line; std::getline(text, line);) lines.push_back(engine::Json::parse(line));
  return lines;
}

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
  EXPECT_EQ(lines[0].dump(), R"({"kind":"start","appToken":"app123456789","environment":"production",)"
                             R"("costDataInAttribution":true,"attributionCallback":false,"receiverName":"CpiKit"})");
  EXPECT_EQ(lines[1].dump(), R"({"kind":"event","token":"sess01"})");
  EXPECT_EQ(lines[2].dump(),
            R"({"kind":"event","token":"buy001","revenue":1.5,"currency":"EUR","callbackParameters":[["id","gems"]]})");
  EXPECT_EQ(lines[3]["kind"], "adRevenue");
  EXPECT_EQ(lines[3]["currency"], "USD");
  EXPECT_EQ(lines[3]["unit"], "unit");
  EXPECT_TRUE(lines[3]["network"].is_null());
  EXPECT_EQ(lines[4].dump(), R"({"kind":"checkForNewAttStatus"})");

  auto info = log.Messages(engine::LogLevel::Info);
  ASSERT_EQ(info.size(), 5u);
  EXPECT_EQ(info[1], R"([Attribution] {"kind":"event","token":"sess01"})");
}

TEST_F(OutboxTest, PackagesOfEarlierRunsAreKept) {
  OutboxAttributionClient(file).TrackEvent(AttributionEvent("first1"));
  OutboxAttributionClient(file).TrackEvent(AttributionEvent("second"));
  auto lines = OutboxLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["token"], "first1");
  EXPECT_EQ(lines[1]["token"], "second");
}

TEST_F(OutboxTest, AFailedWriteIsReportedWithTheFileAndThePackageGoesOutWithTheNextWrite) {
  // A folder where the file should be makes the rename fail.
  std::filesystem::create_directories(file);
  OutboxAttributionClient client(file);
  client.TrackEvent(AttributionEvent("lost01"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, file.string()));

  std::filesystem::remove(file);
  client.TrackEvent(AttributionEvent("next01"));
  auto lines = OutboxLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["token"], "lost01");
}

TEST_F(OutboxTest, AnAttachedTransportGetsEachPackageAfterItIsStored) {
  OutboxAttributionClient client(file);
  auto transport = std::make_shared<RecordingTransport>();
  client.SetTransport(transport);
  client.TrackEvent(AttributionEvent("sess01"));
  ASSERT_EQ(transport->delivered.size(), 1u);
  EXPECT_EQ(transport->delivered[0], OutboxLines(file)[0].dump());
}

TEST_F(OutboxTest, AttributionReportsReachTheCallbackGivenAtStartFromAnyThread) {
  OutboxAttributionClient client(file);
  client.ReportAttribution({});  // before start: nobody to tell
  std::vector<std::string> networks;
  AttributionConfig config;
  config.attributionChanged = [&](const services::AttributionData& data) {
    networks.push_back(data.network.value_or(""));
  };
  client.Start(config);
  std::thread service([&] {
    services::AttributionData data;
    data.network = "Organic";
    client.ReportAttribution(data);
  });
  service.join();
  EXPECT_EQ(networks, std::vector<std::string>{"Organic"});
}

TEST(AttributionService, WithoutAnAttachedClientTheSceneWritesToTheOutboxInTheDataFolder) {
  testing_support::QuietLog log;
  testing_support::TestEngine t;
  t.scene().System<services::AttributionService>().client().TrackEvent(AttributionEvent("sess01"));
  auto lines = OutboxLines(t.dataDir() / OutboxAttributionClient::kOutboxFileName);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["token"], "sess01");
}

}  // namespace
