/*
 * Stamps events and user properties with a session number and clock time, then appends them to the
 * outbox as JSON lines. Poll() has to open the outbox first, which also fixes the session number;
 * both store methods then go through Store(). Failures to open or append are caught and logged, so
 * they don't reach the caller as exceptions.
 */
#include "services/analytics/AnalyticsStore.h"

#include "engine/core/Log.h"

#include <limits>

namespace services {

AnalyticsStore::AnalyticsStore(std::filesystem::path file, std::function<double()> clockSeconds, uint64_t maxBytes)
    : outbox_(std::move(file), maxBytes), clockSeconds_(std::move(clockSeconds)) {}

AnalyticsStore::~AnalyticsStore() {
  if (outbox_.linesStored() > 0)
    engine::Log::Info(fmt::format("[Analytics] {}: {} lines stored, {} bytes written in this run",
                                  outbox_.file().filename().string(), outbox_.linesStored(), outbox_.bytesWritten()));
}

void AnalyticsStore::Poll() {
  if (outbox_.isOpen()) return;
  const double now = clockSeconds_();
  // The first attempt never waits. After a failure at 12 s, calls before 17 s return here.
  if (triedOpening_ && now - lastAttempt_ < kRetrySeconds) return;
  triedOpening_ = true;
  // Set before Open() so that a failed attempt also starts the wait.
  lastAttempt_ = now;
  try {
    outbox_.Open();
  } catch (const std::exception& error) {
    if (!openFailureReported_)
      engine::Log::Error(fmt::format("[Analytics] The analytics outbox cannot be opened ({}); events wait in the "
                                     "queue and it is tried again every {} seconds",
                                     error.what(), kRetrySeconds));
    openFailureReported_ = true;
    return;
  }
  const engine::Json& last = outbox_.lastPackage();
  // Continues from the last stored line: session 7 there gives 8 now, and an outbox without a
  // usable number gives 1.
  session_ = 1;
  // A damaged or foreign number starts again from 1 rather than overflowing.
  if (last.is_object() && last.contains("session") && last["session"].is_number_integer()) {
    const int64_t previous = last["session"].get<int64_t>();
    if (previous >= 0 && previous < std::numeric_limits<int64_t>::max()) session_ = previous + 1;
  }
  // Logged only after a reported failure, to tell the reader of the log that it is over.
  if (openFailureReported_)
    engine::Log::Info(fmt::format("[Analytics] The analytics outbox {} is open", outbox_.file().string()));
}

bool AnalyticsStore::StoreEvent(const std::string& name, const std::string& type, engine::Json parameters) {
  engine::Json line = engine::Json::object();
  line["kind"] = "event";
  line["event"] = name;
  line["type"] = type;
  line["params"] = std::move(parameters);
  return Store(std::move(line), "event " + name);
}

bool AnalyticsStore::StoreUserProperties(const std::vector<std::pair<std::string, std::string>>& pairs) {
  engine::Json properties = engine::Json::array();
  // Each pair becomes a two-element array, so order and repeated keys survive, as they would not
  // in an object.
  for (const auto& [key, value] : pairs) properties.push_back({key, value});
  engine::Json line = engine::Json::object();
  line["kind"] = "userProperty";
  line["properties"] = std::move(properties);
  return Store(std::move(line), "user properties");
}

bool AnalyticsStore::Store(engine::Json line, const std::string& what) {
  // Nothing is queued here; a line that arrives before the outbox is open is lost.
  if (!outbox_.isOpen()) {
    engine::Log::Error(fmt::format("[Analytics] {} not stored: the analytics outbox {} is not open", what,
                                   outbox_.file().string()));
    return false;
  }
  engine::Json stamped = engine::Json::object();
  stamped["session"] = session_;
  stamped["time"] = clockSeconds_();
  // Copied after the stamps, so a "session" or "time" key in `line` would replace them; neither
  // caller uses those names.
  for (auto& [key, value] : line.items()) stamped[key] = std::move(value);
  try {
    outbox_.Append(std::move(stamped));
    return true;
  } catch (const std::exception& error) {
    engine::Log::Error(fmt::format("[Analytics] {} not stored ({})", what, error.what()));
    return false;
  }
}

}  // namespace services
