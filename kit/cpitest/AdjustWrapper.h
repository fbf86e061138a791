#pragma once

#include "engine/scene/Component.h"
#include "kit/cpitest/AdKeys.h"
#include "kit/cpitest/Analytics.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace services {
class AttributionClient;
struct AttributionData;
struct AttributionEvent;
}  // namespace services

namespace Vantor::HyperCasual {

/// The kit's bridge to the attribution service: session, level, loop and engagement
/// events by token, purchase and advertising revenue, and the latest attribution data.
/// The test kit starts it once and ticks it every frame.
class AdjustWrapper : public engine::Component {
  NG_OBJECT(AdjustWrapper, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("engagementEventInterval", engagementEventInterval);
  }

  // CONFIGURATION PROPERTIES FOLLOW

  /// Seconds of counted play time between two engagement events.
  float engagementEventInterval = 30;

  /// Longest frame the engagement clock counts, in seconds.
  static constexpr float kMaxCountedFrameSeconds = 0.05f;
  static constexpr const char* kMaxRevenueSource = "applovin_max_sdk";

  /// Attribution data as the service last reported it.
  class AttributionInfo {
   public:
    std::optional<std::string> AdId;
    std::optional<std::string> Network;
    std::optional<std::string> AdGroup;
    std::optional<std::string> Campaign;
    std::optional<std::string> Creative;
    std::optional<std::string> ClickLabel;
    std::optional<std::string> TrackerName;
    std::optional<std::string> TrackerToken;
    std::optional<std::string> CostType;
    std::optional<double> CostAmount;
    std::optional<std::string> CostCurrency;
    std::optional<std::string> FbInstallReferrer;

    /// A header line and one tab-indented line per field; absent values print as nothing.
    std::string ToString() const;
  };

  /// Makes the key set, configures and starts the service, and sends the session start.
  void ManualStart();
  /// Counts play time (unscaled, at most 0.05 s a frame) and sends engagement events.
  void ManualUpdate();
  void OnLevelStart();
  /// The level end, then the level loop when the level table has just looped.
  void OnLevelEnd(bool justLooped);
  /// A purchase by the purchase token, whatever that token is.
  void SendPurchaseEvent(double revenue, const std::optional<std::string>& currencyCode);
  /// Advertising revenue through the mediation library, always in US dollars.
  void SendMaxRevenueEvent(double revenue, std::optional<std::string> networkName,
                           std::optional<std::string> adUnitId, std::optional<std::string> placement);
  void CheckNewAttStatus();
  void OnMaxSdkInitialized();
  /// The analytics queue offers its events and user properties here; they are not for this service.
  void SendEvent(Analytics::Event& data) {}
  void SendUserProperty(Analytics::UserProperty& data) {}

  /// The latest attribution data, or null before the service first reports. Safe while
  /// the service replaces it from another thread: each reader keeps the one it got.
  std::shared_ptr<const AttributionInfo> Attribution() const;
  const AdKeys* adKeys() const { return adKeys_.get(); }
  /// Seconds counted towards the next engagement event.
  float engagementTime() const { return time_; }

  /// Adds a parameter to a service event as a callback parameter (name, value text);
  /// a parameter without a name is skipped. Floats are written with 18 decimals.
  static void AddParameter(services::AttributionEvent& event, const Analytics::Param& p);

 private:
  /// The slot the attribution callback writes; shared with the callback so that a late
  /// report after this component is gone writes into memory that still exists.
  struct AttributionSlot {
    mutable std::mutex mutex;
    std::shared_ptr<const AttributionInfo> info;
  };

  void SendEvent(const std::optional<std::string>& token);
  void SendEvent(const services::AttributionEvent& event);
  services::AttributionClient& client();
  static void OnAttributionChanged(AttributionSlot& slot, const services::AttributionData& attribution);

  // RUN TIME PROPERTIES FOLLOW
  std::shared_ptr<AttributionSlot> attribution_ = std::make_shared<AttributionSlot>();
  std::unique_ptr<AdKeys> adKeys_;
  /// Play time counted since the last engagement event, in seconds.
  float time_ = 0;
};

}  // namespace Vantor::HyperCasual
