#pragma once

#include "engine/data/JsonFwd.h"
#include "services/attribution/AttributionClient.h"
#include "services/attribution/AttributionTransport.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace services {

/// Keeps every package the game reports, in order, in an outbox file (one JSON object
/// per line) and logs one information line per package. Delivery goes through a
/// transport when one is attached.
class OutboxAttributionClient : public AttributionClient {
 public:
  /// The outbox's file name in the persistent data folder.
  static constexpr const char* kOutboxFileName = "attribution-outbox.jsonl";

  explicit OutboxAttributionClient(std::filesystem::path outboxFile);

  void TrackEvent(const AttributionEvent& event) override;
  void TrackAdRevenue(const AdRevenue& adRevenue) override;
  void CheckForNewAttStatus() override;

  void SetTransport(std::shared_ptr<AttributionTransport> transport) { transport_ = std::move(transport); }
  const std::filesystem::path& outboxFile() const { return outboxFile_; }

  /// The JSON form of each package, as the outbox stores it.
  static engine::Json StartPackage(const AttributionConfig& config);
  static engine::Json EventPackage(const AttributionEvent& event);
  static engine::Json AdRevenuePackage(const AdRevenue& adRevenue);

 protected:
  void OnStart(const AttributionConfig& config) override;

 private:
  void Store(const engine::Json& package);
  /// The outbox as it stands on disk; throws when it exists but cannot be read.
  std::string ReadOutbox() const;

  std::filesystem::path outboxFile_;
  /// The whole outbox as written; read once, so earlier runs' packages are kept.
  std::optional<std::string> outboxText_;
  /// Packages not yet written.
  std::string pending_;
  std::shared_ptr<AttributionTransport> transport_;
};

}  // namespace services
