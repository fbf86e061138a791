#pragma once

#include "engine/physics/FixedJoint.h"
#include "engine/scene/Routine.h"
#include "game/anchor/PositionAnchor.h"
#include "game/combat/CavalryBase.h"
#include "game/pid/PidControlTargetType.h"
#include "game/pid/PidManager.h"

#include <vector>

namespace NewGame {

/// What the player's rider and the enemy rider share on top of their fighter base: the PID
/// managers of rider and horse, the mount that turns them together, the hop rhythm, the anchor
/// and the saddle joint, and how a rider dies. Not registered: Player and Enemy_Cavalry are.
template <class FighterType>
class MountedFighter : public FighterType {
  NG_OBJECT(MountedFighter, FighterType)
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
  /// Game seconds gathered towards the next jump tick; a tick fires once this passes
  /// `defaultJumpFrequency`.
  float JumpTimer() const { return timer; }

  // CONFIGURATION PROPERTIES FOLLOW
  engine::Ref<PidManager> humanPidManager;
  engine::Ref<PidManager> horsePidManager;
  /// Turns horse and rider together; optional for the enemy (it then moves without turning).
  engine::Ref<CavalryBase> cavalry;
  /// Horse parts of which one, at random, gets an extra half-power jump on every jump tick.
  std::vector<PidControlTargetType> horseJumpTargetTypes;
  /// Seconds of game time between jump ticks.
  float defaultJumpFrequency = 0.5f;
  /// Metres per second of upward speed given to the goals.
  float defaultJumpPower = 3;
  /// Metres per second along the stick (or the chase) given to the goals.
  float defaultMovePower = 5;
  engine::Ref<NewGame::PositionAnchor> positionAnchor;
  /// The saddle: released when the rider dies.
  engine::Ref<engine::FixedJoint> fixedJoint;

 protected:
  /// Called from Update once the fighter counts as dead: lets go of the saddle and, the first
  /// time, starts the routine that makes the rider go limp.
  void UpdateDead() {
    // A released joint is removed once it breaks; from then on there is nothing left to release.
    if (engine::FixedJoint* joint = fixedJoint.get()) joint->breakForce = 0;
    if (deadRoutineStarted) return;
    deadRoutineStarted = true;
    deadRoutine = this->StartRoutine(coDead());
  }
  /// Runs once the rider has gone limp, 0.4 s of real time after death.
  virtual void AfterDeath() {}

  // RUN TIME PROPERTIES FOLLOW
  float timer = 0;  // game seconds towards the next jump tick

 private:
  engine::Routine coDead() {
    co_await engine::RealSeconds(0.4);
    humanPidManager->EnablePidControlTargets(false);
    AfterDeath();
  }

  engine::RoutineHandle deadRoutine;
  bool deadRoutineStarted = false;
};

}  // namespace NewGame
