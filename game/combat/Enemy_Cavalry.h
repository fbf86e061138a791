#pragma once

#include "game/combat/EnemyBase.h"
#include "game/combat/MountedFighter.h"

namespace NewGame {

/// An enemy rider on a horse, built like the player's mount. It hops on a fixed rhythm and re-aims
/// and pushes towards the player only on ticks at which a body left the ground.
class Enemy_Cavalry : public MountedFighter<EnemyBase> {
  NG_OBJECT(Enemy_Cavalry, MountedFighter<EnemyBase>)

  void LookAt(engine::Vector3 direction) override;
  /// Pushes horse and rider along the direction, always with `defaultMovePower`.
  void Move(engine::Vector3 direction, float speed) override;
  void Update() override;
};

}  // namespace NewGame
