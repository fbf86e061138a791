/*
 * Flattens each analytics event into a name, a type label and a JSON parameter list, and hands
 * them to the shared store, which writes the line. User properties go the same way as key and
 * value pairs. Nothing is buffered here and readiness is the store's own, so wait for Ready()
 * before sending: until then the store logs an error and drops the data.
 */
#include "kit/cpitest/OutboxFirebaseWrapper.h"

#include "services/analytics/AnalyticsStore.h"

namespace Vantor::HyperCasual {

bool OutboxFirebaseWrapper::Initializing() const { return store_->initializing(); }

bool OutboxFirebaseWrapper::Ready() const { return store_->ready(); }

std::string OutboxFirebaseWrapper::TypeName(Analytics::EventType type) {
  switch (type) {
    case Analytics::EventType::AppOpen: return "AppOpen";
    case Analytics::EventType::LevelStart: return "LevelStart";
    case Analytics::EventType::LevelEnd: return "LevelEnd";
    case Analytics::EventType::Custom: return "Custom";
  }
  return "Unknown";
}

std::string OutboxFirebaseWrapper::EventName(const Analytics::Event& event) {
  switch (event.Type()) {
    case Analytics::EventType::AppOpen: return "app_open";
    case Analytics::EventType::LevelStart: return "level_start";
    case Analytics::EventType::LevelEnd: return "level_end";
    // A Custom event without a name is stored under an empty one rather than dropped.
    case Analytics::EventType::Custom: return event.CustomName().value_or("");
  }
  return "";
}

engine::Json OutboxFirebaseWrapper::Parameters(const Analytics::Event& event) {
  engine::Json parameters = engine::Json::array();
  for (const Analytics::Param& p : event.Parameters()) {
    engine::Json entry = engine::Json::object();
    switch (p.Type()) {
      case Analytics::ParamType::LevelName: entry["name"] = "level_name"; break;
      case Analytics::ParamType::Index: entry["name"] = "index"; break;
      case Analytics::ParamType::Custom: entry["name"] = p.CustomName().value_or(""); break;
    }
    // Numbers stay numbers and text stays text: an Int 3 is stored as 3, a String "3" as "3", and
    // an absent string as "".
    switch (p.ValueType()) {
      case Analytics::ValueType::Int: entry["value"] = p.IntValue(); break;
      case Analytics::ValueType::Float: entry["value"] = p.FloatValue(); break;
      case Analytics::ValueType::String: entry["value"] = p.StringValue().value_or(""); break;
    }
    parameters.push_back(std::move(entry));
  }
  return parameters;
}

void OutboxFirebaseWrapper::SendEvent(Analytics::Event& data) {
  store_->StoreEvent(EventName(data), TypeName(data.Type()), Parameters(data));
}

void OutboxFirebaseWrapper::SendUserProperty(Analytics::UserProperty& data) {
  static const std::vector<std::pair<std::string, std::string>> none;
  // A null Pairs still stores a line, with an empty property list.
  store_->StoreUserProperties(data.Pairs ? *data.Pairs : none);
}

}  // namespace Vantor::HyperCasual
