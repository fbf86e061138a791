/*
 * Drives a mounted enemy. Time gathers in `timer` until it passes the jump period; rider and horse
 * then try to hop, and the pair turns and pushes along the chase direction if either jump
 * succeeded. The base update refreshes the dead flag first, and a dead rider goes to the shared
 * dying path instead.
 */
#include "game/combat/Enemy_Cavalry.h"

#include "engine/app/Engine.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"

namespace NewGame {

NG_REGISTER(Enemy_Cavalry)

void Enemy_Cavalry::Update() {
  FighterBase::Update();
  if (isDead) {
    UpdateDead();
    return;
  }

  timer += time().deltaTime;
  if (!(timer > defaultJumpFrequency)) return;

  // Both results are stored first: called inside the `||` below, the horse's jump would be skipped
  // whenever the rider's succeeded.
  const bool humanJumped = humanPidManager->TryWholeJump(defaultJumpPower);
  const bool horseJumped = horsePidManager->TryWholeJump(defaultJumpPower);
  if (!horseJumpTargetTypes.empty()) {
    const int i = engine().random().Range(static_cast<int>(horseJumpTargetTypes.size()));
    horsePidManager->ForceJumpByType(horseJumpTargetTypes[static_cast<size_t>(i)], defaultJumpPower * 0.5f);
  }
  if (humanJumped || horseJumped) {
    const engine::Vector3 direction = ChaseDirection();
    LookAt(direction);
    Move(direction, defaultMovePower);
  }
  // Starting again from zero drops the overshoot: with 0.2 s frames and a 0.5 s period, a tick
  // comes every 0.6 s.
  timer = 0;
}

void Enemy_Cavalry::LookAt(engine::Vector3 direction) {
  if (CavalryBase* mount = cavalry.get()) mount->RotatePidRigidbodies({direction.x, direction.z});
}

void Enemy_Cavalry::Move(engine::Vector3 direction, float) {
  const engine::Vector3 flat{direction.x, 0, direction.z};
  horsePidManager->TryMoveAll(flat, defaultMovePower);
  humanPidManager->TryMoveAll(flat, defaultMovePower);
}

}  // namespace NewGame
