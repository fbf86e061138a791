#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "game/pid/PidControlTarget.h"
#include "game/pid/PidControlTargetType.h"
#include "game/pid/PidGoal.h"
#include "game/pid/HeadingEase.h"

#include <vector>

namespace NewGame {

/// Holds one body's goals and control targets, pairs them by body-part type, and steers the body:
/// hops and pushes its goals, switches its control targets, and turns its goals about a pivot.
/// The order of `goals` decides which goal answers a by-type command and the order of whole-body ones.
class PidManager : public engine::Component {
  NG_OBJECT(PidManager, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("goalsRoot", goalsRoot);
    v("pidControlTargetRoot", pidControlTargetRoot);
    v("goals", goals);
    v("controlTargets", controlTargets);
    v("rotationAxisTransform", rotationAxisTransform);
    v("rotationLerpSpeed", rotationLerpSpeed);
  }

  std::vector<engine::Ref<PidGoal>>& Goals() { return goals; }
  std::vector<engine::Ref<PidControlTarget>>& ControlTargets() { return controlTargets; }

  /// Authoring: collects the goals and targets under the two roots (an empty root keeps its array)
  /// and gives each goal to the first target of its type.
  void FindGoalsAndTargets();

  /// Jumps every goal, in order; true if any jumped. Powers are speeds in metres per second.
  bool TryWholeJump(float power);
  /// Jumps the first goal of the type only; false when it refuses or there is none.
  bool TryJumpByType(PidControlTargetType type, float power);
  /// TryJumpByType without the answer; an airborne goal still refuses.
  void ForceJumpByType(PidControlTargetType type, float power);
  bool TryMoveByType(PidControlTargetType type, engine::Vector3 direction, float power);
  bool TryMoveAll(engine::Vector3 direction, float power);
  void EnablePidControlTargets(bool enable);
  /// Turns the goals about the vertical through `rotationAxisTransform` towards the steering input
  /// (x: world x, y: world z). Eases by `rotationLerpSpeed` per second of frame time; called once a frame.
  void RotatePidRigidbodies(engine::Vector2 input);

  /// Heading in degrees reached by the turns so far; not wrapped.
  float currentRotationAngle() const { return _turn.ease.heading; }

  // CONFIGURATION PROPERTIES FOLLOW
  engine::Ref<engine::SceneObject> goalsRoot;
  engine::Ref<engine::SceneObject> pidControlTargetRoot;
  std::vector<engine::Ref<PidGoal>> goals;
  std::vector<engine::Ref<PidControlTarget>> controlTargets;
  engine::Ref<engine::Transform> rotationAxisTransform;
  /// Turn rate factor per second of game time.
  float rotationLerpSpeed = 5;

 private:
  PidGoal* FirstGoalOfType(PidControlTargetType type) const;

  // RUN TIME PROPERTIES FOLLOW
  FormationTurn _turn;
};

}  // namespace NewGame
