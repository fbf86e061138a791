#pragma once

#include "engine/physics/FixedJoint.h"
#include "engine/scene/Routine.h"
#include "game/anchor/PositionAnchor.h"
#include "game/combat/CavalryBase.h"
#include "game/combat/EnemyBase.h"
#include "game/pid/PidControlTargetType.h"
#include "game/pid/PidManager.h"

#include <vector>

namespace NewGame {

/// An enemy rider on a horse, built like the player's mount. It hops on a fixed rhythm and re-aims
/// and pushes towards the player only on ticks at which a body left the ground.
class Enemy_Cavalry : public EnemyBase {
  NG_OBJECT(Enemy_Cavalry, EnemyBase)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("humanPidManager", humanPidManager);
    v("horsePidManager", horsePidManager);
    v("cavalry", cavalry);
    v("horseJumpTargetTypes", horseJumpTargetTypes);
    v("defaultJumpFrequency", defaultJumpFrequency);
    v("defaultJumpPower", defaultJumpPower);
    v("defaultMovePower", defaultMovePower);
    v("positionAnchor", positionAnchor);
    v("fixedJoint", fixedJoint);
  }

  NewGame::PositionAnchor* PositionAnchor() const { return positionAnchor.get(); }

  void LookAt(engine::Vector3 direction) override;
  /// Pushes horse and rider along the direction, always with `defaultMovePower`.
  void Move(engine::Vector3 direction, float speed) override;
  void Update() override;

  // CONFIGURATION PROPERTIES FOLLOW
  engine::Ref<PidManager> humanPidManager;
  engine::Ref<PidManager> horsePidManager;
  /// Turns horse and rider together; optional (without it the rider moves but does not turn).
  engine::Ref<CavalryBase> cavalry;
  std::vector<PidControlTargetType> horseJumpTargetTypes;
  /// Seconds of game time between jump ticks.
  float defaultJumpFrequency = 0.5f;
  float defaultJumpPower = 3;
  float defaultMovePower = 5;
  engine::Ref<NewGame::PositionAnchor> positionAnchor;
  engine::Ref<engine::FixedJoint> fixedJoint;

 private:
  engine::Routine coDead();

  // RUN TIME PROPERTIES FOLLOW
  float timer = 0;
  engine::RoutineHandle deadRoutine;
  bool deadRoutineStarted = false;
};

}  // namespace NewGame
