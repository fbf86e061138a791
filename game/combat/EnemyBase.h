#pragma once

#include "engine/core/Math.h"
#include "engine/physics/RigidBody.h"
#include "game/combat/FighterBase.h"

namespace NewGame {

class Player;

/// An enemy: a fighter that chases the player's position anchor. Abstract: the foot soldier and
/// the enemy rider derive from it.
class EnemyBase : public FighterBase {
  NG_OBJECT(EnemyBase, FighterBase)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("centerObjectRigidbody", centerObjectRigidbody);
  }

  virtual void LookAt(engine::Vector3 direction) = 0;
  virtual void Move(engine::Vector3 direction, float speed) = 0;

  NewGame::Player* Player() const { return player.get(); }

  void Start() override;

  // CONFIGURATION PROPERTIES FOLLOW
  /// The body whose position is the enemy's centre for steering.
  engine::Ref<engine::RigidBody> centerObjectRigidbody;

 protected:
  /// Horizontal unit vector from the centre body to the player's anchor; zero when the player is
  /// straight above or below.
  engine::Vector3 ChaseDirection() const;

  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<NewGame::Player> player;
};

}  // namespace NewGame
