/*
 * Turns game progress, purchases and advertising revenue into calls on the attribution client.
 * ManualStart must come first, since it creates the key set from which the level, engagement and
 * purchase events take their tokens. ManualUpdate then drives the engagement clock. In the other
 * direction, the service's callback publishes attribution data in a mutex-guarded slot that
 * Attribution reads.
 */
#include "kit/cpitest/AdjustWrapper.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"
#include "services/attribution/AttributionClient.h"
#include "services/attribution/AttributionService.h"

#include <algorithm>

namespace Vantor::HyperCasual {

NG_REGISTER(AdjustWrapper)

std::string AdjustWrapper::AttributionInfo::ToString() const {
  const auto line = [](const char* name, const std::optional<std::string>& value) {
    return fmt::format("\t{}: {}\n", name, value.value_or(""));
  };
  std::string text = "[AttributeionInfo]\n";
  text += line("AdId", AdId);
  text += line("Network", Network);
  text += line("AdGroup", AdGroup);
  text += line("Campaign", Campaign);
  text += line("Creative", Creative);
  text += line("ClickLabel", ClickLabel);
  text += line("TrackerName", TrackerName);
  text += line("TrackerToken", TrackerToken);
  text += line("CostType", CostType);
  // The shortest text that reads back to the same double.
  text += fmt::format("\tCostAmount: {}\n", CostAmount.value_or(0.0));
  text += line("CostCurrency", CostCurrency);
  text += line("FbInstallReferrer", FbInstallReferrer);
  return text;
}

// Looked up through the scene at each call, so the component holds no client pointer that could go
// stale.
services::AttributionClient& AdjustWrapper::client() {
  return scene().System<services::AttributionService>().client();
}

void AdjustWrapper::ManualStart() {
  // The key set comes before the configuration, which takes the app token from it.
  adKeys_ = AdKeys::Instantiate();
  services::AttributionConfig config;
  config.appToken = adKeys_->AdjustAppToken();
  config.environment = services::AttributionEnvironment::Production;
  config.costDataInAttribution = true;
  // Capturing the shared slot instead of this keeps the callback independent of the component's
  // lifetime. It is set before Start so that the client receives it with the rest of the
  // configuration.
  config.attributionChanged = [slot = attribution_](const services::AttributionData& attribution) {
    OnAttributionChanged(*slot, attribution);
  };
  config.receiverName = object().name();
  client().Start(config);
  // Follows Start, because the client has to be configured before it is given an event.
  SendEvent(adKeys_->AdjustSessionStartEventToken());
}

void AdjustWrapper::ManualUpdate() {
  // The cap keeps a stall from counting as play: a frame of 0.5 s adds only 0.05 s. An interval of
  // 30 s therefore takes about 600 frames or more.
  time_ += std::min(this->time().unscaledDeltaTime, kMaxCountedFrameSeconds);
  if (time_ >= engagementEventInterval) {
    SendEvent(engine::Deref(adKeys_.get()).AdjustEngagementEventToken());
    // Subtracting keeps the excess instead of losing it: at 30.02 s with an interval of 30, about
    // 0.02 s counts towards the next event. This happens even if the token was empty and nothing
    // was sent.
    time_ -= engagementEventInterval;
  }
}

void AdjustWrapper::OnLevelStart() { SendEvent(engine::Deref(adKeys_.get()).AdjustLevelStartEventToken()); }

void AdjustWrapper::OnLevelEnd(bool justLooped) {
  // One key set serves both events, and each token is checked separately, so a missing level-end
  // token does not hold back the loop event.
  const AdKeys& keys = engine::Deref(adKeys_.get());
  SendEvent(keys.AdjustLevelEndEventToken());
  if (justLooped) SendEvent(keys.AdjustLevelLoopEventToken());
}

void AdjustWrapper::SendPurchaseEvent(double revenue, const std::optional<std::string>& currencyCode) {
  services::AttributionEvent event(engine::Deref(adKeys_.get()).AdjustPurchaseEventToken());
  event.SetRevenue(revenue, currencyCode);
  SendEvent(event);
}

void AdjustWrapper::SendMaxRevenueEvent(double revenue, std::optional<std::string> networkName,
                                        std::optional<std::string> adUnitId, std::optional<std::string> placement) {
  services::AdRevenue adRevenue(kMaxRevenueSource);
  adRevenue.SetRevenue(revenue, "USD");
  // The strings arrive by value and are moved on, which saves a second copy. Absent ones stay
  // absent.
  adRevenue.adRevenueNetwork = std::move(networkName);
  adRevenue.adRevenueUnit = std::move(adUnitId);
  adRevenue.adRevenuePlacement = std::move(placement);
  client().TrackAdRevenue(adRevenue);
}

void AdjustWrapper::CheckNewAttStatus() {
  client().CheckForNewAttStatus();
  engine::Log::Info("Adjust.checkForNewAttStatus() called.");
}

// Makes the same request as CheckNewAttStatus, without the log line.
void AdjustWrapper::OnMaxSdkInitialized() { client().CheckForNewAttStatus(); }

std::shared_ptr<const AdjustWrapper::AttributionInfo> AdjustWrapper::Attribution() const {
  // The lock covers just the copying of the pointer. The data behind it is not changed once
  // published, so the caller can read it without holding the mutex.
  std::lock_guard lock(attribution_->mutex);
  return attribution_->info;
}

void AdjustWrapper::AddParameter(services::AttributionEvent& event, const Analytics::Param& p) {
  std::optional<std::string> name;
  switch (p.Type()) {
    case Analytics::ParamType::LevelName: name = "level_name"; break;
    case Analytics::ParamType::Index: name = "index"; break;
    case Analytics::ParamType::Custom: name = p.CustomName(); break;
  }
  // Drops a custom parameter whose name is absent or empty, before its value is formatted.
  if (!name || name->empty()) return;
  std::optional<std::string> value;
  switch (p.ValueType()) {
    case Analytics::ValueType::Int: value = std::to_string(p.IntValue()); break;
    // Fixed notation, never an exponent: 0.5 becomes 0.500000000000000000.
    case Analytics::ValueType::Float: value = fmt::format("{:.18f}", p.FloatValue()); break;
    case Analytics::ValueType::String: value = p.StringValue(); break;
  }
  // An absent string value is still sent, as empty text under its name; only a missing name drops
  // the parameter.
  event.AddCallbackParameter(*name, value.value_or(""));
}

void AdjustWrapper::SendEvent(const std::optional<std::string>& token) {
  // Key sets leave out an event by giving no token or an empty one, so callers can pass tokens on
  // unchecked.
  if (!token || token->empty()) return;
  // The explicit event type selects the overload below, which hands it to the client.
  SendEvent(services::AttributionEvent(*token));
}

void AdjustWrapper::SendEvent(const services::AttributionEvent& event) { client().TrackEvent(event); }

void AdjustWrapper::OnAttributionChanged(AttributionSlot& slot, const services::AttributionData& attribution) {
  // A fresh object is filled before the lock is taken. Readers thus never see a half-written
  // report, and they wait for no more than the pointer swap.
  auto info = std::make_shared<AttributionInfo>();
  info->AdId = attribution.adId;
  info->Network = attribution.network;
  info->AdGroup = attribution.adGroup;
  info->Campaign = attribution.campaign;
  info->Creative = attribution.creative;
  info->ClickLabel = attribution.clickLabel;
  info->TrackerName = attribution.trackerName;
  info->TrackerToken = attribution.trackerToken;
  info->CostType = attribution.costType;
  info->CostAmount = attribution.costAmount;
  info->CostCurrency = attribution.costCurrency;
  info->FbInstallReferrer = attribution.fbInstallReferrer;
  {
    // The main thread may be reading the previous one; it keeps its own reference.
    std::lock_guard lock(slot.mutex);
    slot.info = info;
  }
  // Logs the local object after the mutex is released, so formatting holds up no reader and a
  // newer report in the slot cannot change what is printed.
  engine::Log::Info(info->ToString());
}

}  // namespace Vantor::HyperCasual
