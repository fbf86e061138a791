#pragma once

#include "engine/core/Math.h"
#include "game/pid/PidGains.h"

namespace NewGame {

/// Three-axis PID controller turning a position error (metres, world space) into a force.
/// Its integral and previous error live as long as the controller; there is no reset.
class PidVector3Controller {
 public:
  /// No gains at all: always returns zero, yet still integrates the error.
  PidVector3Controller() = default;
  /// From effective gains, normalised into shares and a multiplier.
  PidVector3Controller(float p, float i, float d) : PidGains(p, i, d) {}
  explicit PidVector3Controller(const NewGame::PidGains& gains) : PidGains(gains) {}

  /// Advances the integral and the derivative memory by one step of `deltaTime` seconds and returns
  /// (e * P + integral * I) + rate * D with e = desiredPos - currentPos. Call once per physics step.
  /// A step of zero or less has no duration to integrate or differentiate over: it returns the
  /// proportional and integral terms and leaves both memories as they were.
  engine::Vector3 ComputeRequiredForce(engine::Vector3 currentPos, engine::Vector3 desiredPos, float deltaTime);

  /// Gains in use, read at every call; may be replaced at any time.
  NewGame::PidGains PidGains;

 private:
  engine::Vector3 intError;
  engine::Vector3 prevError;
};

}  // namespace NewGame
