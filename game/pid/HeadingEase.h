#pragma once

#include "engine/core/Math.h"

namespace NewGame {

/// A heading in degrees that eases towards the stick's direction by a rate per second of game time
/// (the frame's, not the physics step's, so a slow frame turns as far as the steps it covers). The stick's angle is followed unwrapped from frame to frame, so a stick
/// circled faster than the heading can ease keeps turning it the stick's way round: chased the short
/// way, a target more than half a turn ahead flipped it backwards on slow frames.
struct HeadingEase {
  float heading = 0;  // not wrapped

  /// Eases towards the stick's `angle` and returns the change.
  float Step(float angle, float rate, float seconds) {
    if (!holding_) {
      target_ = heading + engine::DeltaAngle(heading, angle);
    } else {
      target_ += engine::DeltaAngle(lastAngle_, angle);
    }
    lastAngle_ = angle;
    holding_ = true;
    const float t = engine::Clamp01(rate * seconds);
    const float previous = heading;
    heading += (target_ - heading) * t;
    return heading - previous;
  }
  /// The stick was let go: the next angle is reached the short way round from the heading.
  void Release() { holding_ = false; }

 private:
  float target_ = 0;
  float lastAngle_ = 0;
  bool holding_ = false;
};

}  // namespace NewGame
