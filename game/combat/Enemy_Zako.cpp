/*
 * Runs a foot enemy: each update refreshes the dead flag, then either turns and pushes the body
 * along the chase direction or, once dead, starts the limp routine a single time. Update also
 * notes the addresses it reached, so that the prefetch callback can request that memory ahead of
 * time.
 */
#include "game/combat/Enemy_Zako.h"

#include "engine/core/Prefetch.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"

namespace NewGame {

NG_REGISTER(Enemy_Zako)

void Enemy_Zako::PrefetchForCallback() {
  engine::PrefetchLine(pidManager.LifeHandle().get());
  engine::PrefetchLine(centerObjectRigidbody.LifeHandle().get());
  if (lastPidManager_) engine::Prefetch<sizeof(PidManager)>(lastPidManager_);
  if (lastGoals_) engine::Prefetch<128>(lastGoals_);
  if (lastCenter_) engine::Prefetch<128>(lastCenter_);
  if (lastCenterTransform_) engine::Prefetch<sizeof(engine::Transform)>(lastCenterTransform_);
}

void Enemy_Zako::Update() {
  FighterBase::Update();
  // Noted before the dead check, so the addresses stay current for a dead enemy too.
  lastPidManager_ = pidManager.get();
  lastGoals_ = lastPidManager_ ? pidManager->Goals().data() : nullptr;
  lastCenter_ = centerObjectRigidbody.get();
  lastCenterTransform_ = lastCenter_ ? &lastCenter_->transform() : nullptr;
  if (isDead) {
    // Update comes here on every dead frame; the flag keeps it from starting a new routine each
    // time.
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
  // The PID targets and the ragdoll are switched off before the animated body that the ragdoll
  // follows.
  pidManager->EnablePidControlTargets(false);
  activeRagdoll->SetEnabled(false);
  animator->object().SetActive(false);
}

}  // namespace NewGame
