#include "game/combat/Enemy_Zako.h"

#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"

namespace NewGame {

NG_REGISTER(Enemy_Zako)

void Enemy_Zako::Update() {
  FighterBase::Update();
  if (isDead) {
    if (!deadRoutineStarted) {
      deadRoutineStarted = true;
      deadRoutine = StartRoutine(coDead());
    }
    return;
  }
  const engine::Vector3 direction = ChaseDirection();
  LookAt(direction);
  Move(direction, movePower);
}

void Enemy_Zako::LookAt(engine::Vector3 direction) {
  if (!isDead) pidManager->RotatePidRigidbodies({direction.x, direction.z});
}

void Enemy_Zako::Move(engine::Vector3 direction, float speed) {
  if (!isDead) pidManager->TryMoveAll(direction, speed);
}

engine::Routine Enemy_Zako::coDead() {
  co_await engine::RealSeconds(0.4);
  pidManager->EnablePidControlTargets(false);
  activeRagdoll->SetEnabled(false);
  animator->object().SetActive(false);
}

}  // namespace NewGame
