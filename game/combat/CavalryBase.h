#pragma once

#include "engine/core/Math.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "game/pid/HeadingEase.h"

#include <vector>

namespace NewGame {

/// Turns a mount's horse and rider together: rotates the positions of its bodies about the vertical
/// through a pivot, a little on each call, towards a steering direction. Abstract: `Cavalry` is its form.
class CavalryBase : public engine::Component {
  NG_OBJECT(CavalryBase, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("rotationAxisTransform", rotationAxisTransform);
    v("pidRigidbodies", pidRigidbodies);
    v("rotationLerpSpeed", rotationLerpSpeed);
  }

  /// Eases the heading towards `input` (x: world x, y: world z) by `rotationLerpSpeed` per second of
  /// frame time and turns every body's offset from the pivot to it. Inputs shorter than 0.1 count as
  /// the stick let go. The bodies move at the next physics step; called once a frame.
  virtual void RotatePidRigidbodies(engine::Vector2 input);

  /// Heading in degrees reached so far; 0 is the formation as laid out. Not wrapped.
  float currentRotationAngle() const { return _turn.ease.heading; }

  /// Levels the pivot: keeps its yaw, drops pitch and roll.
  void Update() override;

  // CONFIGURATION PROPERTIES FOLLOW
  /// The pivot: the centre of the turn.
  engine::Ref<engine::Transform> rotationAxisTransform;
  /// The bodies whose positions are turned; missing entries are skipped.
  std::vector<engine::Ref<engine::RigidBody>> pidRigidbodies;
  /// Fraction of the remaining turn per second of game time.
  float rotationLerpSpeed = 5;

 private:
  // RUN TIME PROPERTIES FOLLOW
  FormationTurn _turn;
};

/// The mount of the player's rider and of enemy riders.
class Cavalry : public CavalryBase {
  NG_OBJECT(Cavalry, CavalryBase)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
  }
};

}  // namespace NewGame
