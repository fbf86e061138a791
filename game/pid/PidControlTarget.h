#pragma once

#include "engine/physics/RigidBody.h"
#include "engine/scene/Component.h"
#include "game/pid/PidControlTargetType.h"
#include "game/pid/PidGains.h"
#include "game/pid/PidGoal.h"
#include "game/pid/PidVector3Controller.h"

namespace NewGame {

/// A body part pulled towards its goal every physics step by the force of its own PID controller,
/// applied as a continuous force so that the part's mass is part of the loop. Needs a RigidBody on
/// its object; without a goal, or while disabled, it pulls nothing.
class PidControlTarget : public engine::Component {
  NG_OBJECT(PidControlTarget, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("pidGains", pidGains);
    v("goal", goal);
    // "type" names the component itself in scene files.
    v("controlTargetType", type);
  }

  PidControlTargetType Type() const { return type; }
  /// A copy of the authored gains; the running controller took its own copy at start.
  NewGame::PidGains PidGains() const { return pidGains; }
  /// Pairs this part with another goal, or with none to stop the pull. The controller keeps its
  /// integral and previous error across the change.
  void SetGoal(PidGoal* newGoal) { goal = newGoal; }

  // CONFIGURATION PROPERTIES FOLLOW
  NewGame::PidGains pidGains = NewGame::PidGains::Default();
  engine::Ref<PidGoal> goal;
  PidControlTargetType type = PidControlTargetType::Head;

  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<engine::RigidBody> rb;
  PidVector3Controller pidController;

 protected:
  void Wake() override;
  void Start() override;
  void PhysicsUpdate() override;
  void PrefetchForCallback() override;

 private:
  // What PhysicsUpdate read last, for asking for its memory ahead; only ever prefetched, never read.
  const engine::Transform* lastGoalTransform_ = nullptr;
  const engine::RigidBody* lastBody_ = nullptr;
};

}  // namespace NewGame
