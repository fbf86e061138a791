/*
 * Drives an Analytics object and looks at what waits in its queue, what the recording back end
 * received and what reached the attribution client. Events are held until ManualUpdate finds a
 * back end that is no longer initializing, and waiting user properties go ahead of them. Revenue
 * and purchases also take a second path, through AdjustWrapper to the client, without waiting for
 * a back end.
 */
#include "kit/cpitest/Analytics.h"
#include "kit/cpitest/Store.h"
#include "tests/kit/cpitest/KitTestSupport.h"

#include <gtest/gtest.h>

using Vantor::HyperCasual::AdjustWrapper;
using Vantor::HyperCasual::Analytics;
using kit_tests::RecordingFirebase;

namespace Vantor::HyperCasual {
// Hands AddEvent a type and a name together, so that a test can see which of the two wins.
struct AnalyticsTestAccess {
  static void AddEvent(Analytics& analytics, Analytics::EventType type, std::optional<std::string> name) {
    analytics.AddEvent(type, std::move(name), Analytics::MakeParams({}));
  }
};
}  // namespace Vantor::HyperCasual

namespace {

class AnalyticsTest : public ::testing::Test {
 protected:
  std::vector<std::string> QueuedNames() const {
    std::vector<std::string> names;
    for (const auto& e : analytics.eventQueue()) names.push_back(RecordingFirebase::Name(e));
    return names;
  }
  void AddNumbered(int count) {
    for (int i = 0; i < count; ++i) analytics.AddEvent("e" + std::to_string(i), Analytics::MakeParams({}));
  }

  kit_tests::KitScene kit;
  AdjustWrapper& wrapper = kit.MakeWrapper();
  // Built from the wrapper, so it must stay below kit and wrapper: members are initialized in the
  // order of their declaration.
  Analytics analytics{wrapper};
  std::shared_ptr<RecordingFirebase> firebase = std::make_shared<RecordingFirebase>();
};

TEST_F(AnalyticsTest, WithNoBackEndEveryEventStaysQueuedInOrder) {
  analytics.SetUserProperty({{"k", "v"}});
  AddNumbered(5);
  // An update without a back end must neither drop events nor log a complaint, because a back end
  // may still be attached later.
  analytics.ManualUpdate();
  EXPECT_EQ(QueuedNames(), (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4"}));
  EXPECT_FALSE(analytics.userPropertySent());
  EXPECT_TRUE(kit.log.Entries().empty());
}

TEST_F(AnalyticsTest, AReadyBackEndAttachedLaterGetsTheUserPropertiesFirstThenEveryEventInOrder) {
  AddNumbered(3);
  // Set after the events yet expected before them, so the sending order comes from ManualUpdate
  // and not from the order of these calls.
  analytics.SetUserProperty({{"cohort", "b"}});
  analytics.SetFirebase(firebase);
  EXPECT_TRUE(firebase->order.empty()) << "attaching sends nothing by itself";
  analytics.ManualUpdate();
  EXPECT_EQ(firebase->order, (std::vector<std::string>{"userProperty", "event:e0", "event:e1", "event:e2"}));
  EXPECT_TRUE(analytics.eventQueue().empty());
  EXPECT_EQ((*firebase->userProperties[0].Pairs)[0], (std::pair<std::string, std::string>{"cohort", "b"}));
}

TEST_F(AnalyticsTest, WhileTheBackEndInitializesNothingLeavesAndABackEndNeitherInitializingNorReadyLosesAll) {
  firebase->initializing = true;
  firebase->ready = false;
  analytics.SetFirebase(firebase);
  analytics.SetUserProperty({{"k", "v"}});
  AddNumbered(2);
  analytics.ManualUpdate();
  EXPECT_EQ(analytics.eventQueue().size(), 2u);
  EXPECT_FALSE(analytics.userPropertySent());

  // With ready still false, the back end now counts as one that will not come up: the queue is
  // emptied and the properties are marked as sent, although the back end recorded neither.
  // userPropertySent therefore means handed over, not delivered.
  firebase->initializing = false;
  analytics.ManualUpdate();
  EXPECT_TRUE(analytics.eventQueue().empty());
  EXPECT_TRUE(firebase->order.empty());
  EXPECT_TRUE(analytics.userPropertySent());
}

TEST_F(AnalyticsTest, ASecondSetOfUserPropertiesAfterTheFirstWasHandedOverIsStoredButNotSent) {
  analytics.SetFirebase(firebase);
  // The back end is already attached and ready. That "first" is what arrives shows that this set
  // is taken before the next call can replace it.
  analytics.SetUserProperty({{"first", "1"}});
  analytics.SetUserProperty({{"second", "2"}});
  analytics.ManualUpdate();
  ASSERT_EQ(firebase->userProperties.size(), 1u);
  EXPECT_EQ((*firebase->userProperties[0].Pairs)[0].first, "first");
}

TEST_F(AnalyticsTest, InitializeQueuesTheFirstOpenOnlyOnTheFirstRunAndAlwaysTheSessionStartWithTheVersion) {
  kit.t.engine().application().version = "2.3.4";
  analytics.Initialize(true);
  EXPECT_EQ(QueuedNames(), (std::vector<std::string>{"vt_first_open", "vt_session_start"}));
  for (const auto& e : analytics.eventQueue()) {
    ASSERT_EQ(e.Parameters().size(), 1u);
    EXPECT_EQ(e.Parameters()[0].CustomName(), "version");
    EXPECT_EQ(e.Parameters()[0].StringValue(), "2.3.4");
  }

  // A new object starts with an empty queue, so the single event found below comes from its own
  // Initialize call.
  Analytics later{wrapper};
  later.Initialize(false);
  ASSERT_EQ(later.eventQueue().size(), 1u);
  EXPECT_EQ(later.eventQueue()[0].CustomName(), "vt_session_start");
}

TEST_F(AnalyticsTest, ANameGivenWithABuiltInTypeIsDropped) {
  Vantor::HyperCasual::AnalyticsTestAccess::AddEvent(analytics, Analytics::EventType::LevelStart, "ignored");
  Vantor::HyperCasual::AnalyticsTestAccess::AddEvent(analytics, Analytics::EventType::Custom, "kept");
  ASSERT_EQ(analytics.eventQueue().size(), 2u);
  EXPECT_EQ(analytics.eventQueue()[0].Type(), Analytics::EventType::LevelStart);
  EXPECT_EQ(analytics.eventQueue()[0].CustomName(), std::nullopt);
  EXPECT_EQ(analytics.eventQueue()[1].CustomName(), "kept");
}

TEST_F(AnalyticsTest, RevenueIsQueuedForAnalyticsThenReportedToAttributionInDollars) {
  analytics.AddRevenueEvent("shop", 0.25, "network", "unit", "placement");
  ASSERT_EQ(QueuedNames(), std::vector<std::string>{"vt_revenue"});
  const auto& parameters = analytics.eventQueue()[0].Parameters();
  EXPECT_EQ(parameters[0].StringValue(), "shop");
  EXPECT_EQ(parameters[1].FloatValue(), 0.25);
  ASSERT_EQ(kit.client->adRevenues.size(), 1u);
  const auto& revenue = kit.client->adRevenues[0];
  // The source is a fixed text, not the "shop" passed in, which goes to analytics as the first
  // parameter instead.
  EXPECT_EQ(revenue.source, "applovin_max_sdk");
  EXPECT_EQ(revenue.revenue, 0.25);
  EXPECT_EQ(revenue.currency, "USD");
  EXPECT_EQ(revenue.adRevenueNetwork, "network");
  EXPECT_EQ(revenue.adRevenueUnit, "unit");
  EXPECT_EQ(revenue.adRevenuePlacement, "placement");
}

TEST_F(AnalyticsTest, APurchaseIsQueuedThenTrackedWithItsRevenueThenLogged) {
  kit_tests::ScriptedKeys::values().purchase = "buy001";
  wrapper.ManualStart();
  Vantor::HyperCasual::Store::Item item("gems", true);
  item.localizedPrice = 1.99;
  item.currencyCode = "EUR";
  // The displayed price is logged unchanged after the number and the currency. Its comma differs
  // from the point in 1.99, so a mix-up of the two would show.
  item.priceString = "1,99 €";
  analytics.AddPurchaseEvent(item);
  ASSERT_EQ(QueuedNames(), std::vector<std::string>{"vt_purchase"});
  EXPECT_EQ(analytics.eventQueue()[0].Parameters()[2].StringValue(), "EUR");
  ASSERT_EQ(kit.client->events.size(), 2u);  // the session start, then the purchase
  EXPECT_EQ(kit.client->events[1].token, "buy001");
  EXPECT_EQ(kit.client->events[1].revenue, 1.99);
  EXPECT_EQ(kit.client->events[1].currency, "EUR");
  EXPECT_EQ(kit.log.Messages().back(), "PurchaseEvent: gems 1.99 EUR 1,99 €");
}

}  // namespace
