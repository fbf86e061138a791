/*
 * Registers joint types and links a joint's enabled state to the physics world, which builds the
 * constraint at its next flush, not on enabling.
 */
#include "engine/physics/Joint.h"

#include "engine/physics/CharacterJoint.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WorldState.h"
#include "engine/data/TypeRegistry.h"

namespace engine {

NG_REGISTER(FixedJoint)
NG_REGISTER(CharacterJoint)
NG_REGISTER(ConfigurableJoint)

Joint::Joint() = default;
Joint::~Joint() = default;

void Joint::OnEnabled() {
  if (scene().running()) scene().System<PhysicsWorld>().Add(*this);
}

void Joint::OnDisabled() {
  // Null when the joint never went live or has already broken, since breaking clears it first.
  if (live_) scene().System<PhysicsWorld>().Remove(*this);
}

// Measured when asked: only the joints that can break need it every step.
Vector3 Joint::currentForce() const {
  if (!live_) return {};
  // MeasureLoad stamps loadStep, so force and torque share one measurement per step.
  if (live_->loadStep != live_->world->stepIndex) live_->MeasureLoad();
  return live_->lastForce;
}
Vector3 Joint::currentTorque() const {
  if (!live_) return {};
  if (live_->loadStep != live_->world->stepIndex) live_->MeasureLoad();
  return live_->lastTorque;
}

}  // namespace engine
