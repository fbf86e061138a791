#pragma once

#include "engine/data/Object.h"

#include <concepts>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vantor::HyperCasual {

class AdjustWrapper;
class CpiTestKit;
class IFirebaseWrapper;
struct AnalyticsTestAccess;
namespace Store {
struct Item;
}

/// The kit's queue of analytics events. Events wait, in order, until a back end is
/// attached and has finished initializing; then every call hands all of them over.
class Analytics {
 public:
  // RECORDS FOLLOW

  enum class EventType : int32_t { AppOpen = 0, LevelStart = 1, LevelEnd = 2, Custom = 3 };
  enum class ParamType : int32_t { LevelName = 0, Index = 1, Custom = 2 };
  enum class ValueType : int32_t { Int = 0, Float = 1, String = 2 };

  /// Longest string value, in UTF-16 code units.
  static constexpr size_t kMaxStringUnits = 99;
  /// Most events kept while no back end takes them; past it the oldest are dropped.
  static constexpr size_t kMaxQueuedEvents = 1000;

  /// One typed event parameter; set only by its constructors.
  class Param {
   public:
    Param(ParamType type, int64_t value);
    Param(ParamType type, double value);
    Param(ParamType type, std::optional<std::string> value);
    Param(std::string customName, int64_t value);
    Param(std::string customName, double value);
    Param(std::string customName, std::optional<std::string> value);
    // Narrower integers and floats go to the 64-bit forms, never to each other.
    template <std::integral I>
      requires(!std::same_as<I, int64_t>)
    Param(ParamType type, I value) : Param(type, static_cast<int64_t>(value)) {}
    template <std::integral I>
      requires(!std::same_as<I, int64_t>)
    Param(std::string customName, I value) : Param(std::move(customName), static_cast<int64_t>(value)) {}
    Param(ParamType type, float value) : Param(type, static_cast<double>(value)) {}
    Param(std::string customName, float value) : Param(std::move(customName), static_cast<double>(value)) {}
    Param(ParamType type, const char* value) : Param(type, std::optional<std::string>(value)) {}
    Param(std::string customName, const char* value)
        : Param(std::move(customName), std::optional<std::string>(value)) {}

    Analytics::ParamType Type() const { return type_; }
    Analytics::ValueType ValueType() const { return valueType_; }
    const std::optional<std::string>& CustomName() const { return customName_; }
    int64_t IntValue() const { return intValue_; }
    double FloatValue() const { return floatValue_; }
    const std::optional<std::string>& StringValue() const { return stringValue_; }

   private:
    Analytics::ParamType type_;
    Analytics::ValueType valueType_;
    std::optional<std::string> customName_;
    int64_t intValue_ = 0;
    double floatValue_ = 0;
    std::optional<std::string> stringValue_;
  };

  /// A parameter array; events share it with whoever made it.
  using ParamArray = std::shared_ptr<const std::vector<Param>>;
  static ParamArray MakeParams(std::vector<Param> parameters) {
    return std::make_shared<const std::vector<Param>>(std::move(parameters));
  }

  /// One event, copied by value into and out of the queue.
  class Event {
   public:
    /// A Custom event with its own name.
    Event(std::optional<std::string> customName, ParamArray parameters);
    /// An event of a built-in type, without a name.
    Event(Analytics::EventType type, ParamArray parameters);

    Analytics::EventType Type() const { return type_; }
    const std::optional<std::string>& CustomName() const { return customName_; }
    const std::vector<Param>& Parameters() const;
    const ParamArray& SharedParameters() const { return parameters_; }

   private:
    Analytics::EventType type_;
    std::optional<std::string> customName_;
    ParamArray parameters_;
  };

  /// The user properties, held by reference.
  struct UserProperty {
    std::shared_ptr<const std::vector<std::pair<std::string, std::string>>> Pairs;
  };

  /// A string value as events store it: absent becomes empty, and anything longer than
  /// 99 UTF-16 units keeps its first 99, never splitting a character.
  static std::string NormaliseString(const std::optional<std::string>& value);

  // OPERATIONS FOLLOW

  /// The wrapper must outlive every event that leaves the queue.
  explicit Analytics(AdjustWrapper& adjust);
  ~Analytics();

  /// Attaches or replaces the back end; the next add or ManualUpdate sends.
  void SetFirebase(std::shared_ptr<IFirebaseWrapper> firebase) { firebase_ = std::move(firebase); }
  /// Queues "vt_first_open" (first open only) and "vt_session_start", each with the version.
  void Initialize(bool firstOpen);
  /// Runs every frame: hands queued events over when the back end allows.
  void ManualUpdate() { TrySend(); }

  void AddEvent(EventType eventType, ParamArray parameters);
  void AddEvent(std::string customEventName, ParamArray parameters);
  void AddErrorEvent(std::optional<std::string> message);
  void AddRevenueEvent(std::optional<std::string> userPlacement, double revenue,
                       std::optional<std::string> networkName, std::optional<std::string> adUnitId,
                       std::optional<std::string> maxPlacement);
  void AddPurchaseEvent(const Store::Item& item);
  /// Stores the user properties and tries to send; they are handed over at most once.
  void SetUserProperty(std::vector<std::pair<std::string, std::string>> properties);

  /// Events not yet sent, oldest first.
  const std::deque<Event>& eventQueue() const { return eventQueue_; }
  bool userPropertySent() const { return userPropertySent_; }
  /// Events dropped from the head of a full queue.
  uint64_t droppedEvents() const { return droppedEvents_; }

 private:
  friend class CpiTestKit;
  friend struct AnalyticsTestAccess;

  void AddEvent(EventType eventType, std::optional<std::string> customEventName, ParamArray parameters);
  void TrySend();
  void SendEvent(Event& ev);
  void SendUserProperty();

  // RUN TIME STATE FOLLOWS
  std::deque<Event> eventQueue_;
  std::optional<UserProperty> userProperty_;
  bool userPropertySent_ = false;
  uint64_t droppedEvents_ = 0;
  engine::Ref<AdjustWrapper> adjust_;
  std::shared_ptr<IFirebaseWrapper> firebase_;
};

}  // namespace Vantor::HyperCasual
