#pragma once

#include "engine/data/Json.h"
#include "kit/cpitest/IFirebaseWrapper.h"

#include <memory>
#include <string>

namespace services {
class AnalyticsStore;
}

namespace Vantor::HyperCasual {

/// The analytics back end the game attaches: each event and the user properties go,
/// one line each, to the local analytics outbox.
class OutboxFirebaseWrapper : public IFirebaseWrapper {
 public:
  explicit OutboxFirebaseWrapper(std::shared_ptr<services::AnalyticsStore> store) : store_(std::move(store)) {}

  bool Initializing() const override;
  bool Ready() const override;
  void SendEvent(Analytics::Event& data) override;
  void SendUserProperty(Analytics::UserProperty& data) override;

  /// The name an event is stored under: its own for a Custom event, else the built-in
  /// type's ("app_open", "level_start", "level_end").
  static std::string EventName(const Analytics::Event& event);
  static std::string TypeName(Analytics::EventType type);
  /// The parameters as [{"name", "value"}]; the value's JSON type follows the value type.
  static engine::Json Parameters(const Analytics::Event& event);

 private:
  std::shared_ptr<services::AnalyticsStore> store_;
};

}  // namespace Vantor::HyperCasual
