#include "game/combat/EnemyManager.h"

#include "engine/data/TypeRegistry.h"

namespace NewGame {

NG_REGISTER(EnemyManager)

void EnemyManager::Start() {
  enemies.clear();
  for (EnemyBase* enemy : GetComponentsInChildren<EnemyBase>()) enemies.emplace_back(enemy);
}

int EnemyManager::LivingCount() const {
  int living = 0;
  for (const auto& enemy : enemies)
    if (enemy && !enemy->IsDead()) ++living;
  return living;
}

void EnemyManager::Update() {
  for (const auto& enemy : enemies)
    if (enemy && !enemy->IsDead()) return;
  // A destroyed enemy counts as dead. Completed again every frame from here on.
  level->ForceComplete();
}

}  // namespace NewGame
