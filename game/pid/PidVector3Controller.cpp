#include "game/pid/PidVector3Controller.h"

namespace NewGame {

engine::Vector3 PidVector3Controller::ComputeRequiredForce(engine::Vector3 currentPos, engine::Vector3 desiredPos,
                                                           float deltaTime) {
  const engine::Vector3 error = desiredPos - currentPos;
  const float p = PidGains.P();
  const float i = PidGains.I();
  if (!(deltaTime > 0)) return error * p + intError * i;  // also catches NaN

  intError = intError + error * deltaTime;  // the integral includes this step before it is used
  const engine::Vector3 rate = (error - prevError) / deltaTime;
  prevError = error;
  const float d = PidGains.D();
  return (error * p + intError * i) + rate * d;
}

}  // namespace NewGame
