/*
 * Turns each attribution report into a JSON package and stores it before anything is sent. The
 * reporting calls build their package, mostly through the static package functions, and pass it to
 * Store, which appends it to the outbox, logs the stored line and then hands that same line to the
 * transport. The append throws on failure, so a package that missed the file never reaches the
 * transport.
 */
#include "services/attribution/OutboxAttributionClient.h"

#include "engine/core/Log.h"
#include "engine/data/Json.h"

namespace services {
namespace {

// Absent text becomes an explicit null, so the key stays in the package and "not given" differs
// from an empty string.
engine::Json OptionalText(const std::optional<std::string>& text) {
  return text ? engine::Json(*text) : engine::Json(nullptr);
}

}  // namespace

OutboxAttributionClient::OutboxAttributionClient(std::filesystem::path outboxFile, uint64_t maxBytes)
    : outbox_(std::move(outboxFile), maxBytes) {}

OutboxAttributionClient::~OutboxAttributionClient() {
  // The count covers this run alone, so a run that stored nothing logs nothing, even when the file
  // holds earlier lines.
  if (outbox_.linesStored() > 0)
    engine::Log::Info(fmt::format("[Attribution] {}: {} packages stored, {} bytes written in this run",
                                  outbox_.file().filename().string(), outbox_.linesStored(), outbox_.bytesWritten()));
}

engine::Json OutboxAttributionClient::StartPackage(const AttributionConfig& config) {
  engine::Json package = engine::Json::object();
  package["kind"] = "start";
  package["appToken"] = OptionalText(config.appToken);
  package["environment"] = config.environment == AttributionEnvironment::Production ? "production" : "sandbox";
  package["costDataInAttribution"] = config.costDataInAttribution;
  package["attributionCallback"] = static_cast<bool>(config.attributionChanged);
  package["receiverName"] = config.receiverName;
  return package;
}

engine::Json OutboxAttributionClient::EventPackage(const AttributionEvent& event) {
  engine::Json package = engine::Json::object();
  package["kind"] = "event";
  package["token"] = OptionalText(event.token);
  // A currency is written only beside a revenue; a revenue without a currency stores null for it.
  if (event.revenue) {
    package["revenue"] = *event.revenue;
    package["currency"] = OptionalText(event.currency);
  }
  if (!event.callbackParameters.empty()) {
    // Pairs, not an object: the service keeps the order and repeated keys as given.
    engine::Json parameters = engine::Json::array();
    // Two entries k=a and k=b become [["k","a"],["k","b"]]; an object would keep just one of them.
    for (const auto& [key, value] : event.callbackParameters) parameters.push_back({key, value});
    package["callbackParameters"] = std::move(parameters);
  }
  return package;
}

engine::Json OutboxAttributionClient::AdRevenuePackage(const AdRevenue& adRevenue) {
  engine::Json package = engine::Json::object();
  package["kind"] = "adRevenue";
  package["source"] = adRevenue.source;
  package["revenue"] = adRevenue.revenue ? engine::Json(*adRevenue.revenue) : engine::Json(nullptr);
  package["currency"] = OptionalText(adRevenue.currency);
  package["network"] = OptionalText(adRevenue.adRevenueNetwork);
  package["unit"] = OptionalText(adRevenue.adRevenueUnit);
  package["placement"] = OptionalText(adRevenue.adRevenuePlacement);
  return package;
}

void OutboxAttributionClient::OnStart(const AttributionConfig& config) { Store(StartPackage(config)); }

void OutboxAttributionClient::TrackEvent(const AttributionEvent& event) { Store(EventPackage(event)); }

void OutboxAttributionClient::TrackAdRevenue(const AdRevenue& adRevenue) { Store(AdRevenuePackage(adRevenue)); }

// The double braces make an object with one key; single braces would make a two-element array.
void OutboxAttributionClient::CheckForNewAttStatus() { Store(engine::Json{{"kind", "checkForNewAttStatus"}}); }

void OutboxAttributionClient::Store(engine::Json package) {
  try {
    // The package is copied, not moved, because the catch block still prints it when the append
    // throws.
    const JsonLinesOutbox::Stored stored = outbox_.Append(package);
    engine::Log::Info("[Attribution] {0}", stored.line);
    if (transport_) transport_->Deliver(stored.line);
  } catch (const std::exception& error) {
    // Replacing text that is not UTF-8 keeps dump from throwing out of this handler.
    engine::Log::Error(fmt::format("[Attribution] Package not stored, so not sent: {} ({})",
                                   package.dump(-1, ' ', false, engine::Json::error_handler_t::replace),
                                   error.what()));
  }
}

}  // namespace services
