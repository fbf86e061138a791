#pragma once

#include "engine/core/Math.h"
#include "engine/input/Joystick.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Component.h"

#include <vector>

namespace NewGame {

class EnemyBase;
class EnemyManager;
class Player;

/// Plays a combat level by itself when the program runs with autoplay: it holds the scene's joystick
/// towards a living enemy of the level's enemy manager, bending round the level's props and round
/// the points of enemy lances, and once close sweeps the stick in circles so the rider's hammer
/// swings through it. On the frames the rider's mount hops it points the stick at the enemy, so the
/// hops carry the whirling hammer on through the enemy instead of round a loop. It gives up an enemy
/// it has circled for a while without landing a blow and tries another. Without autoplay it does
/// nothing.
class CombatBot : public engine::Component {
  NG_OBJECT(CombatBot, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("circleDistance", circleDistance);
    v("circleDegreesPerSecond", circleDegreesPerSecond);
    v("avoidDistance", avoidDistance);
    v("giveUpSeconds", giveUpSeconds);
    v("lanceClearance", lanceClearance);
  }

  /// Horizontal metres from the enemy below which the bot circles instead of charging.
  float circleDistance = 2.5f;
  /// How fast the stick sweeps round while circling, degrees per second of game time.
  float circleDegreesPerSecond = 720;
  /// Metres of clearance the bot keeps from a prop's edge while charging.
  float avoidDistance = 1.5f;
  /// Game seconds of circling an enemy without a blow landing on it before the bot tries another.
  float giveUpSeconds = 4;
  /// Horizontal metres the bot keeps between its rider and the point of an enemy rider's lance.
  float lanceClearance = 2.2f;

 protected:
  /// After the frame's updates, so the stick is set for the next frame whatever the update order.
  void LateUpdate() override;

 private:
  struct Obstacle {
    engine::Vector2 centre;  // world x, z
    float radius = 0;        // metres, the prop's footprint
  };
  struct Lance {
    engine::Ref<EnemyBase> rider;
    engine::Ref<engine::RigidBody> point;
  };
  struct Dropped {
    engine::Ref<EnemyBase> enemy;
    double until = 0;  // game seconds
  };
  /// The player, the enemy manager, the props and the lances of the level the bot plays, found once.
  void FindLevel();
  /// The enemy to go for: the current one unless another living one is clearly nearer; none when
  /// no enemy is left.
  EnemyBase* ChooseTarget(engine::Vector2 me);
  /// Where to ride for `enemy`: the enemy itself, or for a rider its flank, clear of its lance.
  engine::Vector2 Approach(engine::Vector2 me, const EnemyBase& enemy) const;
  /// Unit stick direction towards `offset` (x, z), bent away from props and lance points in the way.
  engine::Vector2 Steer(engine::Vector2 me, engine::Vector2 offset) const;
  /// Counts the circling time on the target and drops it after `giveUpSeconds` without a blow.
  void WatchProgress(float distance);

  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<engine::Joystick> joystick;
  engine::Ref<Player> player;
  engine::Ref<EnemyManager> enemies;
  std::vector<Obstacle> obstacles;
  std::vector<Lance> lances;
  std::vector<Dropped> dropped;
  bool found = false;
  float circlePhase = 0;  // degrees
  engine::Ref<EnemyBase> target;
  int32_t targetBlows = 0;       // the target's blows taken when last seen to rise
  float fruitlessSeconds = 0;    // game seconds circled on the target since then
};

}  // namespace NewGame
