#pragma once

#include "engine/data/JsonFwd.h"
#include "services/attribution/AttributionClient.h"
#include "services/attribution/AttributionTransport.h"
#include "services/outbox/JsonLinesOutbox.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace services {

/// Keeps every package the game reports, in order, in an outbox file (one JSON object
/// per line, numbered and time-stamped) and logs one information line per package
/// stored. A package that could not be stored is logged as an error and not sent.
/// Delivery goes through a transport when one is attached.
class OutboxAttributionClient : public AttributionClient {
 public:
  /// The outbox's file name in the persistent data folder.
  static constexpr const char* kOutboxFileName = "attribution-outbox.jsonl";
  /// Past this size the outbox's lines move to its rotated file.
  static constexpr uint64_t kOutboxMaxBytes = 512 * 1024;

  explicit OutboxAttributionClient(std::filesystem::path outboxFile, uint64_t maxBytes = kOutboxMaxBytes);
  ~OutboxAttributionClient() override;

  void TrackEvent(const AttributionEvent& event) override;
  void TrackAdRevenue(const AdRevenue& adRevenue) override;
  void CheckForNewAttStatus() override;

  void SetTransport(std::shared_ptr<AttributionTransport> transport) { transport_ = std::move(transport); }
  const std::filesystem::path& outboxFile() const { return outbox_.file(); }
  const JsonLinesOutbox& outbox() const { return outbox_; }

  /// The JSON form of each package, as the outbox stores it.
  static engine::Json StartPackage(const AttributionConfig& config);
  static engine::Json EventPackage(const AttributionEvent& event);
  static engine::Json AdRevenuePackage(const AdRevenue& adRevenue);

 protected:
  void OnStart(const AttributionConfig& config) override;

 private:
  void Store(engine::Json package);

  JsonLinesOutbox outbox_;
  std::shared_ptr<AttributionTransport> transport_;
};

}  // namespace services
