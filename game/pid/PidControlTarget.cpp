/*
 * Pulls one body part towards its goal with a PID force. Wake finds the RigidBody, Start builds
 * the controller from the authored gains, and each physics step feeds it the part's and the goal's
 * world positions and applies the result to that body.
 */
#include "game/pid/PidControlTarget.h"

#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace NewGame {

NG_REGISTER(PidControlTarget)

void PidControlTarget::Wake() {
  rb = GetComponent<engine::RigidBody>();
  if (!rb)
    engine::Log::Warning("[PidControlTarget] {0}: no RigidBody on the body part; it will not follow its goal",
                         object().HierarchyPath());
}

// Replaces the default controller, whose gains are all zero and which would therefore return no
// force.
void PidControlTarget::Start() { pidController = PidVector3Controller(pidGains); }

void PidControlTarget::PrefetchForCallback() {
  engine::PrefetchLine(goal.LifeHandle().get());
  engine::PrefetchLine(rb.LifeHandle().get());
  engine::Prefetch<sizeof(engine::Transform)>(&transform());
  if (lastGoalTransform_) engine::Prefetch<sizeof(engine::Transform)>(lastGoalTransform_);
  if (lastBody_) engine::Prefetch<sizeof(engine::RigidBody)>(lastBody_);
}

void PidControlTarget::PhysicsUpdate() {
  PidGoal* target = goal.get();
  engine::RigidBody* body = rb.get();
  // Leaving before ComputeRequiredForce keeps the integral and previous error frozen while there
  // is no goal or body.
  if (!target || !body) return;
  lastGoalTransform_ = &target->transform();
  lastBody_ = body;
  const engine::Vector3 force =
      pidController.ComputeRequiredForce(transform().position(), target->transform().position(), time().fixedDeltaTime);
  body->AddForce(force, engine::ForceMode::Force);
}

}  // namespace NewGame
