#pragma once

#include "engine/core/Math.h"
#include "engine/input/Joystick.h"
#include "engine/scene/Component.h"

#include <vector>

namespace NewGame {

class EnemyManager;
class Player;

/// Plays a combat level by itself when the program runs with autoplay: it holds the scene's joystick
/// towards the nearest living enemy of the level's enemy manager, bending round the level's props,
/// and once close sweeps the stick in circles so the rider's hammer swings through it. Without
/// autoplay it does nothing.
class CombatBot : public engine::Component {
  NG_OBJECT(CombatBot, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("circleDistance", circleDistance);
    v("circleDegreesPerSecond", circleDegreesPerSecond);
    v("avoidDistance", avoidDistance);
  }

  /// Horizontal metres from the enemy below which the bot circles instead of charging.
  float circleDistance = 2.5f;
  /// How fast the stick sweeps round while circling, degrees per second of game time.
  float circleDegreesPerSecond = 720;
  /// Metres of clearance the bot keeps from a prop's edge while charging.
  float avoidDistance = 1.5f;

 protected:
  /// After the frame's updates, so the stick is set for the next frame whatever the update order.
  void LateUpdate() override;

 private:
  struct Obstacle {
    engine::Vector2 centre;  // world x, z
    float radius = 0;        // metres, the prop's footprint
  };
  /// The player, the enemy manager and the props of the level the bot plays, found once.
  void FindLevel();
  /// Unit stick direction towards `offset` (x, z), bent away from props in the way.
  engine::Vector2 Steer(engine::Vector2 me, engine::Vector2 offset) const;

  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<engine::Joystick> joystick;
  engine::Ref<Player> player;
  engine::Ref<EnemyManager> enemies;
  std::vector<Obstacle> obstacles;
  bool found = false;
  float circlePhase = 0;  // degrees
};

}  // namespace NewGame
