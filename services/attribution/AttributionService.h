#pragma once

#include "engine/scene/Scene.h"
#include "services/attribution/AttributionClient.h"

#include <memory>


namespace services {

/// The scene's way to the attribution service. Unless a client is attached, it makes
/// an outbox client writing to the persistent data folder on first use.
class AttributionService : public engine::SceneSystem {
 public:
  explicit AttributionService(engine::Scene& scene) : scene_(scene) {}

  AttributionClient& client();
  /// Replaces the client (tests attach a recording one).
  void SetClient(std::shared_ptr<AttributionClient> client) { client_ = std::move(client); }

 private:
  engine::Scene& scene_;
  std::shared_ptr<AttributionClient> client_;
};

}  // namespace services
