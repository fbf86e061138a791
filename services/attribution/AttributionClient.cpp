#include "services/attribution/AttributionClient.h"

namespace services {

void AttributionClient::Start(const AttributionConfig& config) {
  {
    std::lock_guard lock(callbackMutex_);
    attributionChanged_ = config.attributionChanged;
  }
  OnStart(config);
}

void AttributionClient::ReportAttribution(const AttributionData& data) {
  std::function<void(const AttributionData&)> callback;
  {
    std::lock_guard lock(callbackMutex_);
    callback = attributionChanged_;
  }
  // Run outside the lock: the callback may log or start the client again.
  if (callback) callback(data);
}

}  // namespace services
