#pragma once

#include "kit/cpitest/Analytics.h"

namespace Vantor::HyperCasual {

/// An analytics back end as the queue sees it. The kit attaches the local outbox store
/// (OutboxFirebaseWrapper) when the scene offers one.
class IFirebaseWrapper {
 public:
  virtual ~IFirebaseWrapper() = default;
  /// True while the back end is still starting up.
  virtual bool Initializing() const = 0;
  /// True when the back end can accept events.
  virtual bool Ready() const = 0;
  virtual void SendEvent(Analytics::Event& data) = 0;
  virtual void SendUserProperty(Analytics::UserProperty& data) = 0;
};

}  // namespace Vantor::HyperCasual
