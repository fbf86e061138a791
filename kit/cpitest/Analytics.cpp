/*
 * Turns game happenings into typed events, holds them in a queue and passes them on to two
 * receivers, the Firebase wrapper and the AdjustWrapper. The public add methods build a shared
 * parameter array and end in the private AddEvent, which queues the event and calls TrySend.
 * TrySend holds everything back, the AdjustWrapper's share included, until a Firebase wrapper is
 * attached and done initializing. Revenue and purchases also go straight to the AdjustWrapper,
 * outside the queue.
 */
#include "kit/cpitest/Analytics.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "kit/cpitest/AdjustWrapper.h"
#include "kit/cpitest/IFirebaseWrapper.h"
#include "kit/cpitest/Store.h"

namespace Vantor::HyperCasual {
namespace {

/// Length in bytes of the well-formed UTF-8 sequence at `at`, or 0 when the bytes there
/// are not one (a stray byte then counts as one unit of its own).
size_t Utf8SequenceLength(std::string_view text, size_t at, uint32_t& codePoint) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // The caller must pass `at` below text.size(), because the lead byte is read unchecked.
  const unsigned char lead = byte(at);
  size_t length;
  uint32_t minimum;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    // The lead byte gives the length and the top bits. For C3 A9 it leaves 3, and the loop makes
    // (3 << 6) | 0x29 = 0xE9. `minimum` is the smallest value that needs this length.
    length = 2, minimum = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of a sequence cut short.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
  }
  // Turns down overlong forms (C0 80 decodes to 0, below 0x80), values past the Unicode range and
  // UTF-16 surrogates.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string Analytics::NormaliseString(const std::optional<std::string>& value) {
  if (!value) return std::string();
  const std::string_view text = *value;
  // Count as UTF-16 does: characters beyond the basic plane take two units. A character
  // that would straddle the limit is dropped whole rather than split.
  size_t units = 0;
  size_t at = 0;
  while (at < text.size()) {
    uint32_t codePoint = 0;
    size_t length = Utf8SequenceLength(text, at, codePoint);
    size_t characterUnits = 1;
    if (length == 0) {
      // A malformed byte is kept as it is and costs one unit, so the loop still moves forward.
      length = 1;
    } else if (codePoint >= 0x10000) {
      characterUnits = 2;
    }
    // With 98 units used, a two-unit character would make 100, so the text ends at 98. After 97
    // units the same character still fits.
    if (units + characterUnits > kMaxStringUnits) break;
    units += characterUnits;
    at += length;
  }
  return std::string(text.substr(0, at));
}

Analytics::Param::Param(ParamType type, int64_t value)
    : type_(type), valueType_(Analytics::ValueType::Int), intValue_(value) {}

Analytics::Param::Param(ParamType type, double value)
    : type_(type), valueType_(Analytics::ValueType::Float), floatValue_(value) {}

// An absent value is stored as an empty string, so a String parameter has a value in stringValue_
// whenever it is built here.
Analytics::Param::Param(ParamType type, std::optional<std::string> value)
    : type_(type), valueType_(Analytics::ValueType::String), stringValue_(NormaliseString(value)) {}

// A delegating constructor cannot initialise members as well, so the name is assigned in the body.
Analytics::Param::Param(std::string customName, int64_t value) : Param(ParamType::Custom, value) {
  customName_ = std::move(customName);
}

Analytics::Param::Param(std::string customName, double value) : Param(ParamType::Custom, value) {
  customName_ = std::move(customName);
}

Analytics::Param::Param(std::string customName, std::optional<std::string> value)
    : Param(ParamType::Custom, std::move(value)) {
  customName_ = std::move(customName);
}

Analytics::Event::Event(std::optional<std::string> customName, ParamArray parameters)
    : type_(Analytics::EventType::Custom), customName_(std::move(customName)), parameters_(std::move(parameters)) {}

Analytics::Event::Event(Analytics::EventType type, ParamArray parameters)
    : type_(type), parameters_(std::move(parameters)) {}

const std::vector<Analytics::Param>& Analytics::Event::Parameters() const {
  // Stands in for a null array. Being static, it keeps the returned reference valid after the
  // call.
  static const std::vector<Param> none;
  return parameters_ ? *parameters_ : none;
}

Analytics::Analytics(AdjustWrapper& adjust) : adjust_(adjust) {}

Analytics::~Analytics() = default;

void Analytics::Initialize(bool firstOpen) {
  const std::string version = adjust_->engine().application().version;
  // Both events share this one array; only the pointer is copied.
  ParamArray parameters = MakeParams({Param("version", version)});
  if (firstOpen) AddEvent("vt_first_open", parameters);
  AddEvent("vt_session_start", parameters);
}

void Analytics::AddEvent(EventType eventType, ParamArray parameters) {
  AddEvent(eventType, std::nullopt, std::move(parameters));
}

void Analytics::AddEvent(std::string customEventName, ParamArray parameters) {
  AddEvent(EventType::Custom, std::move(customEventName), std::move(parameters));
}

void Analytics::AddEvent(EventType eventType, std::optional<std::string> customEventName, ParamArray parameters) {
  // Without a back end that takes them (none, or one still starting) events would pile
  // up for the whole run; the newest are the ones worth keeping.
  if (eventQueue_.size() >= kMaxQueuedEvents) {
    // Makes room before the new event is added, so the queue never grows past kMaxQueuedEvents.
    eventQueue_.pop_front();
    // The old count is tested, so only the first drop logs a warning while the counter goes on.
    if (droppedEvents_++ == 0)
      engine::Log::Warning(fmt::format("[Analytics] {} events are queued and no back end takes them; the oldest are "
                                       "dropped from now on",
                                       kMaxQueuedEvents));
  }
  // The name is used for Custom events only; with a built-in type it is ignored.
  if (eventType == EventType::Custom)
    eventQueue_.emplace_back(std::move(customEventName), std::move(parameters));
  else
    eventQueue_.emplace_back(eventType, std::move(parameters));
  TrySend();
}

void Analytics::AddErrorEvent(std::optional<std::string> message) {
  AddEvent("vt_error", MakeParams({Param("arg", std::move(message))}));
}

void Analytics::AddRevenueEvent(std::optional<std::string> userPlacement, double revenue,
                                std::optional<std::string> networkName, std::optional<std::string> adUnitId,
                                std::optional<std::string> maxPlacement) {
  // The placement goes only into the queued event; network, ad unit and maxPlacement go only to
  // the direct call below, which does not wait for the queue.
  AddEvent("vt_revenue", MakeParams({Param("placement", std::move(userPlacement)), Param("revenue", revenue)}));
  adjust_->SendMaxRevenueEvent(revenue, std::move(networkName), std::move(adUnitId), std::move(maxPlacement));
}

void Analytics::AddPurchaseEvent(const Store::Item& item) {
  AddEvent("vt_purchase", MakeParams({Param("id", item.id), Param("price", item.localizedPrice),
                                      Param("currency", item.currencyCode)}));
  adjust_->SendPurchaseEvent(item.localizedPrice, item.currencyCode);
  engine::Log::Info(fmt::format("PurchaseEvent: {} {} {} {}", item.id, item.localizedPrice,
                                item.currencyCode.value_or(""), item.priceString.value_or("")));
}

void Analytics::SetUserProperty(std::vector<std::pair<std::string, std::string>> properties) {
  // Replaces the earlier set whole; pairs from two calls are not merged.
  userProperty_ = UserProperty{
      std::make_shared<const std::vector<std::pair<std::string, std::string>>>(std::move(properties))};
  TrySend();
}

void Analytics::TrySend() {
  if (!firebase_) return;
  if (firebase_->Initializing()) return;
  // User properties go out ahead of the waiting events.
  if (userProperty_ && !userPropertySent_) SendUserProperty();
  while (!eventQueue_.empty()) {
    // The event leaves the queue before it is sent, so if sending throws, that event is not
    // retried and the later ones stay queued.
    Event ev = std::move(eventQueue_.front());
    eventQueue_.pop_front();
    SendEvent(ev);
  }
}

void Analytics::SendEvent(Event& ev) {
  // A back end that has stopped initializing without becoming ready loses the event.
  if (firebase_->Ready()) firebase_->SendEvent(ev);
  adjust_->SendEvent(ev);
}

void Analytics::SendUserProperty() {
  // Copies only the shared pointer, giving the wrappers a local object to take by reference while
  // the stored one stays as it was.
  UserProperty properties = *userProperty_;
  if (firebase_->Ready()) firebase_->SendUserProperty(properties);
  adjust_->SendUserProperty(properties);
  // Set even if the Firebase wrapper was not ready, so the properties are not offered to it again.
  userPropertySent_ = true;
}

}  // namespace Vantor::HyperCasual
