#include "game/pid/PidGoal.h"

#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"

namespace NewGame {

NG_REGISTER(PidGoal)

void PidGoal::Start() {
  initialPosition = transform().position();
  initialLocalPosition = transform().localPosition();
  rb = GetComponent<engine::RigidBody>();
  if (!rb)
    engine::Log::Warning("[PidGoal] {0}: no RigidBody on the goal's object; the goal will neither hover nor jump",
                         object().HierarchyPath());
}

void PidGoal::PrefetchForCallback() {
  engine::PrefetchLine(rb.LifeHandle().get());
  engine::Prefetch<sizeof(engine::Transform)>(&transform());
  if (lastBody_) engine::Prefetch<sizeof(engine::RigidBody)>(lastBody_);
}

void PidGoal::Update() {
  engine::RigidBody* body = rb.get();
  if (!body) return;
  lastBody_ = body;
  if (!IsHovering()) {
    body->SetUseGravity(true);
    jumpPending = false;
    return;
  }
  // A kick given this frame by a fighter that updated first has not moved the goal yet: freezing it
  // now would undo the kick, so it waits for the physics step that lifts it.
  if (jumpPending && time().fixedTime == jumpFixedTime) return;
  jumpPending = false;
  body->SetUseGravity(false);
  body->SetVelocity(engine::Vector3::zero());
  body->SetAngularVelocity(engine::Vector3::zero());
  if (isForceReset) {
    // The local start height, as authored: equal to the world one for goals whose parent sits at 0.
    const engine::Vector3 p = body->position();
    body->SetPosition({p.x, initialLocalPosition.y, p.z});
  }
}

bool PidGoal::TryJump(float power) {
  engine::RigidBody* body = rb.get();
  if (!body || !IsHovering()) return false;
  body->SetUseGravity(true);
  // Momentum of power times mass: the upward speed grows by power whatever the goal weighs.
  body->AddForce(engine::Vector3::up() * power * body->mass(), engine::ForceMode::Impulse);
  jumpPending = true;
  jumpFixedTime = time().fixedTime;
  return true;
}

bool PidGoal::TryMove(engine::Vector3 direction, float power) {
  engine::RigidBody* body = rb.get();
  if (!body || !IsHovering()) return false;
  body->SetUseGravity(true);
  body->AddForce(direction.normalized() * power * body->mass(), engine::ForceMode::Impulse);
  return true;
}

void PidGoal::resetLocalPosition() { transform().SetLocalPosition(initialLocalPosition); }

}  // namespace NewGame
