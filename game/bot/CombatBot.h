#pragma once

#include "engine/input/Joystick.h"
#include "engine/scene/Component.h"

namespace NewGame {

/// Plays a combat level by itself when the program runs with autoplay: it holds the scene's joystick
/// towards the nearest living enemy and, once close, sweeps the stick in circles so the rider's
/// hammer swings through it. Without autoplay it does nothing.
class CombatBot : public engine::Component {
  NG_OBJECT(CombatBot, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("circleDistance", circleDistance);
    v("circleDegreesPerSecond", circleDegreesPerSecond);
  }

  /// Horizontal metres from the enemy below which the bot circles instead of charging.
  float circleDistance = 2.5f;
  /// How fast the stick sweeps round while circling, degrees per second of game time.
  float circleDegreesPerSecond = 720;

 protected:
  /// After the frame's updates, so the stick is set for the next frame whatever the update order.
  void LateUpdate() override;

 private:
  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<engine::Joystick> joystick;
  float circlePhase = 0;  // degrees
};

}  // namespace NewGame
