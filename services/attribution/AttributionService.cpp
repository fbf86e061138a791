/*
 * Gives the scene's attribution client, creating it once when none is held; the reference may
 * dangle after SetClient swaps the client.
 */
#include "services/attribution/AttributionService.h"

#include "engine/app/Engine.h"
#include "services/attribution/OutboxAttributionClient.h"

namespace services {

AttributionClient& AttributionService::client() {
  if (!client_)
    client_ = std::make_shared<OutboxAttributionClient>(scene_.engine().persistentDataPath() /
                                                        OutboxAttributionClient::kOutboxFileName);
  return *client_;
}

}  // namespace services
