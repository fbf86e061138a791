#pragma once

#include "engine/data/Json.h"
#include "services/outbox/JsonLinesOutbox.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace services {

/// The local analytics back end: every event and every set of user properties becomes
/// one line of the analytics outbox, stamped with the session (one per run, counting on
/// from the outbox) and the run's clock. It is initializing until it has opened its file;
/// a file that cannot be opened is reported once and tried again now and then.
class AnalyticsStore {
 public:
  /// The outbox's file name in the persistent data folder.
  static constexpr const char* kOutboxFileName = "analytics-outbox.jsonl";
  /// Past this size the outbox's lines move to its rotated file.
  static constexpr uint64_t kOutboxMaxBytes = 1024 * 1024;
  /// Seconds on the run's clock between two attempts to open a file that would not open.
  static constexpr double kRetrySeconds = 5;

  /// `clockSeconds` reads the run's clock (seconds since the run started).
  AnalyticsStore(std::filesystem::path file, std::function<double()> clockSeconds,
                 uint64_t maxBytes = kOutboxMaxBytes);
  ~AnalyticsStore();

  bool initializing() const { return !outbox_.isOpen(); }
  bool ready() const { return outbox_.isOpen(); }
  /// Opens the file unless it is open or was tried too recently.
  void Poll();
  /// The session this run's lines carry; 0 until the file is open.
  int64_t session() const { return session_; }

  /// One event: its name, its kind ("Custom", "LevelStart", ...) and its parameters, a JSON
  /// array of {"name", "value"}. False (logged at error level) when it could not be stored.
  bool StoreEvent(const std::string& name, const std::string& type, engine::Json parameters);
  bool StoreUserProperties(const std::vector<std::pair<std::string, std::string>>& pairs);

  const JsonLinesOutbox& outbox() const { return outbox_; }

 private:
  bool Store(engine::Json line, const std::string& what);

  JsonLinesOutbox outbox_;
  std::function<double()> clockSeconds_;
  int64_t session_ = 0;
  bool openFailureReported_ = false;
  bool triedOpening_ = false;
  double lastAttempt_ = 0;
};

}  // namespace services
