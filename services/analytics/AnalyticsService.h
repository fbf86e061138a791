#pragma once

#include "engine/scene/Scene.h"
#include "services/analytics/AnalyticsStore.h"

#include <memory>
#include <optional>

namespace services {

/// The scene's way to the local analytics back end. Unless one is attached, it makes a
/// store writing to the persistent data folder on first use, and opens it before the
/// frame's updates, so what is added before then waits as for a back end still starting.
class AnalyticsService : public engine::SceneSystem {
 public:
  explicit AnalyticsService(engine::Scene& scene) : scene_(scene) {}

  /// The store, or null when the scene was given none on purpose.
  std::shared_ptr<AnalyticsStore> store();
  /// Replaces the store; null leaves the scene without a back end (tests).
  void SetStore(std::shared_ptr<AnalyticsStore> store) { store_ = std::move(store); }

  void BeforeUpdate() override;

 private:
  engine::Scene& scene_;
  std::optional<std::shared_ptr<AnalyticsStore>> store_;
};

}  // namespace services
