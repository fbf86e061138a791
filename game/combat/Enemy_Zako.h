#pragma once

#include "engine/anim/Animator.h"
#include "engine/scene/Routine.h"
#include "game/combat/EnemyBase.h"
#include "game/pid/PidManager.h"
#include "game/ragdoll/ActiveRagdoll.h"

namespace NewGame {

/// A foot soldier: one PID-driven body that turns and pushes towards the player every frame, with an
/// active ragdoll following its animated body. It goes limp 0.4 s of real time after it dies.
class Enemy_Zako : public EnemyBase {
  NG_OBJECT(Enemy_Zako, EnemyBase)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("pidManager", pidManager);
    v("animator", animator);
    v("activeRagdoll", activeRagdoll);
    v("movePower", movePower);
  }

  void LookAt(engine::Vector3 direction) override;
  void Move(engine::Vector3 direction, float speed) override;
  void Update() override;

 protected:
  void PrefetchForCallback() override;

 public:
  // CONFIGURATION PROPERTIES FOLLOW
  engine::Ref<PidManager> pidManager;
  /// The animated body the ragdoll follows; switched off on death.
  engine::Ref<engine::Animator> animator;
  engine::Ref<Rellis::ActiveRagdoll> activeRagdoll;
  /// Metres per second given to the goals towards the player.
  float movePower = 1;

 private:
  engine::Routine coDead();

  // RUN TIME PROPERTIES FOLLOW
  engine::RoutineHandle deadRoutine;
  bool deadRoutineStarted = false;
  // What the last frame's update reached, for asking for it ahead; only the addresses are used.
  const PidManager* lastPidManager_ = nullptr;
  const void* lastGoals_ = nullptr;
  const engine::RigidBody* lastCenter_ = nullptr;
  const engine::Transform* lastCenterTransform_ = nullptr;
};

}  // namespace NewGame
