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

/// Turns a formation of bodies about a pivot with the eased heading. A move waits for the next physics
/// step, so on a frame without one the bodies still stand where the last step left them: the turn is
/// measured from the heading they had then, and a turn asked for meanwhile is not lost.
struct FormationTurn {
  HeadingEase ease;

  /// Eases towards the stick's `angle` (degrees) and returns how far to turn the bodies, in radians.
  float Step(float angle, float rate, float seconds, double fixedTime) {
    ease.Step(angle, rate, seconds);
    if (fixedTime != movedAtFixedTime_) bodiesAngle_ = movedAngle_;
    const float step = (ease.heading - bodiesAngle_) * engine::Deg2Rad;
    movedAngle_ = ease.heading;
    movedAtFixedTime_ = fixedTime;
    return step;
  }

  /// `point` turned about the vertical through `pivot` by the angle whose cosine and sine are `c`, `s`.
  static engine::Vector3 Turned(engine::Vector3 point, engine::Vector3 pivot, float c, float s) {
    const float dx = point.x - pivot.x;
    const float dz = point.z - pivot.z;
    return {pivot.x + c * dx - s * dz, point.y, pivot.z + s * dx + c * dz};
  }

 private:
  float bodiesAngle_ = 0;  // the heading the bodies had at the last physics step
  float movedAngle_ = 0;   // the heading the last call moved them to
  double movedAtFixedTime_ = -1;
};

}  // namespace NewGame
