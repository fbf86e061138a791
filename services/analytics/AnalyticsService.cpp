/*
 * Builds the default store on first request and polls the current store before each frame's
 * updates.
 */
#include "services/analytics/AnalyticsService.h"

#include "engine/app/Engine.h"

namespace services {

std::shared_ptr<AnalyticsStore> AnalyticsService::store() {
  if (!store_) {
    engine::Engine* engine = &scene_.engine();
    store_ = std::make_shared<AnalyticsStore>(engine->persistentDataPath() / AnalyticsStore::kOutboxFileName,
                                              [engine] { return engine->time().realtimeSinceStartup; });
  }
  return *store_;
}

void AnalyticsService::BeforeUpdate() {
  // Skips both cases: no store requested yet, and null set on purpose.
  if (store_ && *store_) (*store_)->Poll();
}

}  // namespace services
