#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace services {

/// Attribution data as the attribution service reports it; every value may be absent.
struct AttributionData {
  std::optional<std::string> adId;
  std::optional<std::string> network;
  std::optional<std::string> adGroup;
  std::optional<std::string> campaign;
  std::optional<std::string> creative;
  std::optional<std::string> clickLabel;
  std::optional<std::string> trackerName;
  std::optional<std::string> trackerToken;
  std::optional<std::string> costType;
  std::optional<double> costAmount;
  std::optional<std::string> costCurrency;
  std::optional<std::string> fbInstallReferrer;
};

enum class AttributionEnvironment { Sandbox, Production };

/// What the service is started with.
struct AttributionConfig {
  std::optional<std::string> appToken;
  AttributionEnvironment environment = AttributionEnvironment::Sandbox;
  /// Asks the service to include campaign cost data in attribution reports.
  bool costDataInAttribution = false;
  /// Runs when the service reports new attribution data, on a thread of the client's choosing.
  std::function<void(const AttributionData&)> attributionChanged;
  /// Name of the scene object that receives the attribution callback.
  std::string receiverName;
};

/// One event identified by its token, with optional revenue and callback parameters.
struct AttributionEvent {
  explicit AttributionEvent(std::optional<std::string> eventToken) : token(std::move(eventToken)) {}
  void SetRevenue(double amount, const std::optional<std::string>& currencyCode) {
    revenue = amount;
    if (currencyCode) currency.emplace(*currencyCode);
    else currency.reset();
  }
  void AddCallbackParameter(std::string key, std::string value) {
    callbackParameters.emplace_back(std::move(key), std::move(value));
  }

  std::optional<std::string> token;
  std::optional<double> revenue;
  std::optional<std::string> currency;
  std::vector<std::pair<std::string, std::string>> callbackParameters;
};

/// Advertising revenue from a mediation source.
struct AdRevenue {
  explicit AdRevenue(std::string revenueSource) : source(std::move(revenueSource)) {}
  void SetRevenue(double amount, std::string currencyCode) {
    revenue = amount;
    currency = std::move(currencyCode);
  }

  std::string source;
  std::optional<double> revenue;
  std::optional<std::string> currency;
  std::optional<std::string> adRevenueNetwork;
  std::optional<std::string> adRevenueUnit;
  std::optional<std::string> adRevenuePlacement;
};

/// The attribution service as the game sees it: configure and start, then track.
/// Tracking calls come from the main thread; attribution reports may come from any.
class AttributionClient {
 public:
  virtual ~AttributionClient() = default;

  /// Keeps the configuration's attribution callback, then starts the service.
  void Start(const AttributionConfig& config);
  virtual void TrackEvent(const AttributionEvent& event) = 0;
  virtual void TrackAdRevenue(const AdRevenue& adRevenue) = 0;
  /// Asks the service to check for a new tracking-authorization status.
  virtual void CheckForNewAttStatus() = 0;

  /// Hands new attribution data to the callback given at start; safe from any thread.
  /// Does nothing before start or when no callback was given.
  void ReportAttribution(const AttributionData& data);

 protected:
  virtual void OnStart(const AttributionConfig& config) = 0;

 private:
  std::mutex callbackMutex_;
  std::function<void(const AttributionData&)> attributionChanged_;
};

}  // namespace services
