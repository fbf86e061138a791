#pragma once

#include <string>

namespace services {

/// Carries stored packages to a remote attribution service. The game runs without one:
/// packages then stay in the outbox for a tester to read.
class AttributionTransport {
 public:
  virtual ~AttributionTransport() = default;
  /// One package as its JSON text, after it is safely in the outbox.
  virtual void Deliver(const std::string& packageJson) = 0;
};

}  // namespace services
