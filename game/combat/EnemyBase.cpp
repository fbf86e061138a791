/*
 * Looks up the scene's player once at start, which the chase direction then relies on.
 */
#include "game/combat/EnemyBase.h"

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/combat/Player.h"

namespace NewGame {

void EnemyBase::Start() { player = scene().FindFirst<NewGame::Player>(); }

engine::Vector3 EnemyBase::ChaseDirection() const {
  const engine::Vector3 p = engine::Deref(player->PositionAnchor()).transform().position();
  const engine::Vector3 c = centerObjectRigidbody->transform().position();
  // Height is dropped before normalizing: offset (3, 4, 0) gives (1, 0, 0).
  return engine::Vector3{p.x - c.x, 0, p.z - c.z}.normalized();
}

}  // namespace NewGame
