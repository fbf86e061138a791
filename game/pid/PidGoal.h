#pragma once

#include "engine/core/Math.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "game/pid/PidControlTargetType.h"

namespace NewGame {

/// A point a body part is pulled towards. It hovers (gravity off, velocities held at zero) while at
/// or below the height it started at, and flies under gravity above it. Kicks are taken only while
/// hovering, so a jump lifts it into a ballistic arc that ends where it comes back to its start height.
class PidGoal : public engine::Component {
  NG_OBJECT(PidGoal, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    // "type" names the component itself in scene files.
    v("controlTargetType", type);
    v("isForceReset", isForceReset);
  }

  PidControlTargetType Type() const { return type; }
  /// The body on the goal's own object, found when the goal starts; null before or without one.
  engine::RigidBody* Rigidbody() const { return rb.get(); }

  /// Adds `power` (metres per second) to the goal's upward speed if it is hovering.
  bool TryJump(float power);
  /// Adds `power` (metres per second) along `direction` (any length) if the goal is hovering.
  /// True also when the direction is too short to give a push.
  bool TryMove(engine::Vector3 direction, float power);

  // CONFIGURATION PROPERTIES FOLLOW
  PidControlTargetType type = PidControlTargetType::Head;
  /// While hovering, pin the body's height to the local start height every frame.
  bool isForceReset = false;

  // RUN TIME PROPERTIES FOLLOW
  engine::Vector3 initialPosition;       // world, at start
  engine::Vector3 initialLocalPosition;  // relative to the parent, at start
  engine::Ref<engine::RigidBody> rb;
  /// A jump kick not yet carried by a physics step; the hover rule leaves the goal alone until then.
  bool jumpPending = false;
  double jumpFixedTime = 0;  // game seconds of the last physics step when the kick was given

 protected:
  void Start() override;
  void Update() override;
  /// Puts the goal back at its start position relative to its parent.
  void resetLocalPosition();
  void PrefetchForCallback() override;

 private:
  bool IsHovering() const { return !(transform().position().y > initialPosition.y); }
  // The body Update moved last, for asking for its memory ahead; only ever prefetched, never read.
  const engine::RigidBody* lastBody_ = nullptr;
};

}  // namespace NewGame
