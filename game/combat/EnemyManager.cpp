#include "game/combat/EnemyManager.h"

#include "engine/data/TypeRegistry.h"

namespace NewGame {

NG_REGISTER(EnemyManager)

void EnemyManager::Start() {
  enemies.clear();
  for (EnemyBase* enemy : GetComponentsInChildren<EnemyBase>()) enemies.emplace_back(enemy);
}

void EnemyManager::Update() {
  for (const auto& enemy : enemies)
    if (enemy && !enemy->IsDead()) return;
  // A destroyed enemy counts as dead. Completed again every frame from here on.
  level->ForceComplete();
}

}  // namespace NewGame
