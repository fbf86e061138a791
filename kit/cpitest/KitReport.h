#pragma once

#include "engine/data/Json.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Vantor::HyperCasual {

/// What the marketing-test kit left in a data folder (both outboxes and the kit's stored
/// record), summed up for the people who run the test: installs, sessions, levels, loops,
/// engagement, play time, the last session's events, and any gap in either outbox.
class KitReport {
 public:
  /// The attribution tokens the report tells apart; an empty token matches nothing.
  struct Tokens {
    std::string sessionStart;
    std::string levelStart;
    std::string levelEnd;
    std::string levelLoop;
    std::string engagement;
  };

  /// Reads the folder; missing or damaged files become problems in the report, never errors.
  static KitReport Read(const std::filesystem::path& dataDir, const Tokens& tokens);

  /// The whole report as one JSON object.
  const engine::Json& json() const { return report_; }
  /// The same, as text for a person.
  std::string ToText() const;
  /// True when an outbox misses a sequence number, holds one twice, or has a damaged line.
  bool hasGaps() const { return !report_["gaps"].empty(); }

 private:
  engine::Json report_ = engine::Json::object();
};

}  // namespace Vantor::HyperCasual
