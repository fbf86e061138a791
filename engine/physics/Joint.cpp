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
  if (live_) scene().System<PhysicsWorld>().Remove(*this);
}

Vector3 Joint::currentForce() const { return live_ ? live_->lastForce : Vector3{}; }
Vector3 Joint::currentTorque() const { return live_ ? live_->lastTorque : Vector3{}; }

}  // namespace engine
