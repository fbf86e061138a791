#include "services/attribution/OutboxAttributionClient.h"

#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"

namespace services {
namespace {

engine::Json OptionalText(const std::optional<std::string>& text) {
  return text ? engine::Json(*text) : engine::Json(nullptr);
}

}  // namespace

OutboxAttributionClient::OutboxAttributionClient(std::filesystem::path outboxFile)
    : outboxFile_(std::move(outboxFile)) {}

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
  if (event.revenue) {
    package["revenue"] = *event.revenue;
    package["currency"] = OptionalText(event.currency);
  }
  if (!event.callbackParameters.empty()) {
    // Pairs, not an object: the service keeps the order and repeated keys as given.
    engine::Json parameters = engine::Json::array();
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

void OutboxAttributionClient::CheckForNewAttStatus() { Store(engine::Json{{"kind", "checkForNewAttStatus"}}); }

void OutboxAttributionClient::Store(const engine::Json& package) {
  const std::string line = package.dump();
  pending_ += line;
  pending_ += '\n';
  // The whole outbox is rewritten through a temporary file and a rename, so a crash
  // leaves the previous outbox or the new one, never a torn line. An outbox that cannot
  // be read is never overwritten, and a failed write keeps its packages in memory for
  // the next one.
  try {
    if (!outboxText_) outboxText_ = ReadOutbox();
    engine::WriteFileAtomic(outboxFile_, *outboxText_ + pending_);
    *outboxText_ += pending_;
    pending_.clear();
  } catch (const std::exception& error) {
    engine::Log::Exception(fmt::format("[Attribution] The outbox {} could not be written ({}); its packages are "
                                       "kept in memory for the next write",
                                       outboxFile_.string(), error.what()));
  }
  engine::Log::Info("[Attribution] {0}", line);
  if (transport_) transport_->Deliver(line);
}

std::string OutboxAttributionClient::ReadOutbox() const {
  std::error_code ec;
  if (!std::filesystem::exists(outboxFile_, ec) && !ec) return std::string();
  std::optional<std::string> text = engine::ReadFileText(outboxFile_);
  if (!text) throw std::runtime_error("the existing outbox cannot be read");
  if (!text->empty() && text->back() != '\n') *text += '\n';
  return *text;
}

}  // namespace services
