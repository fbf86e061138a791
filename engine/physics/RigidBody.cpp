/*
 * Connects a scene object's rigid-body settings and motion to Bullet. Almost every method branches
 * on live_: when it is set, changes go on to the Bullet body and pose and velocity are read back
 * from it; otherwise the component's own fields or the transform answer. Motion input is checked
 * before it is stored or applied, and a rejected value leaves the body as it was. Shape-related
 * changes are only marked dirty, so getters that depend on them flush the world first.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WorldState.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/PathText.h"
#include "engine/scene/SceneObject.h"

#include <cmath>
#include <limits>

namespace engine {

using namespace physics_detail;

NG_REGISTER(RigidBody)

// Values from game code are checked where they enter: a NaN must never reach Bullet. One warning per
// body, so a fault repeated every frame does not flood the log.
bool RigidBody::Finite(bool finite, const char* what) {
  if (!finite && !warnedNonFinite_)
    Log::Warning("[RigidBody] {0}: ignored {1} that is not finite", PathText{object()}, what);
  // The flag is shared by all checks of this body: after a rejected drag, a later infinite force
  // is still refused, but silently.
  if (!finite) warnedNonFinite_ = true;
  return finite;
}

namespace {
// Comparing squares saves the root, and the bound itself passes: (3, 4, 0) gives 25 and fits a
// bound of 5.
bool Within(Vector3 v, float bound) { return IsFinite(v) && v.sqrMagnitude() <= bound * bound; }

// How a push changes the velocity (or, with the inverse inertia, the spin) in the next step.
btVector3 Change(const btVector3& push, ForceMode mode, float inverseMass, float step) {
  // For a push of 10 on a 2 kg body (inverse mass 0.5) and a step of 0.02 s: Force gives 0.1,
  // Acceleration 0.2, Impulse 5 and VelocityChange 10. Only the two continuous modes depend on the
  // step length.
  switch (mode) {
    case ForceMode::Force: return push * (inverseMass * step);
    case ForceMode::Acceleration: return push * step;
    case ForceMode::Impulse: return push * inverseMass;
    case ForceMode::VelocityChange: break;
  }
  return push;
}
}  // namespace

// Finite but huge motion blows the body up in the next step just as a NaN would.
bool RigidBody::SoundMotion(Vector3 velocity, Vector3 spin, const char* what) {
  // Velocity and spin are judged together, so one excessive part rejects both. Callers that change
  // just one pass {} for the other.
  return Finite(Within(velocity, kMaxSpeed) && Within(spin, kMaxSpin), what);
}

RigidBody::RigidBody() = default;
RigidBody::~RigidBody() = default;

void RigidBody::OnEnabled() {
  // A body enabled before the scene runs is not registered here.
  if (scene().running()) scene().System<PhysicsWorld>().Add(*this);
}

void RigidBody::OnDisabled() {
  // Tests live_ rather than the scene's state, so a body that was never added is not removed.
  if (live_) scene().System<PhysicsWorld>().Remove(*this);
}

void RigidBody::SetMass(float kilograms) {
  // The finite test is needed beside the comparison, because NaN <= 0 is false and would pass.
  // Bullet treats a mass of zero as a static body, so zero is refused too.
  if (!std::isfinite(kilograms) || kilograms <= 0) {
    // Logs directly instead of through Finite, so every bad mass is reported and the once-per-body
    // flag stays untouched.
    Log::Warning("[RigidBody] {0}: ignored a mass of {1}; a mass must be above zero", PathText{object()},
                 kilograms);
    return;
  }
  mass_ = kilograms;
  if (live_) live_->PushMass();
}

void RigidBody::SetDrag(float perSecond) {
  if (!Finite(std::isfinite(perSecond), "a drag")) return;
  // Negative drag is clamped rather than refused: -0.5 becomes 0 without a warning.
  drag_ = std::max(perSecond, 0.0f);
  if (live_) live_->PushMaterial();
}

void RigidBody::SetAngularDrag(float perSecond) {
  if (!Finite(std::isfinite(perSecond), "an angular drag")) return;
  angularDrag_ = std::max(perSecond, 0.0f);
  if (live_) live_->PushMaterial();
}

void RigidBody::SetUseGravity(bool use) {
  // Must be read before the assignment below, which would make the two equal.
  bool changed = use != useGravity_;
  useGravity_ = use;
  if (live_) {
    if (!changed) {  // goals set it every frame; only the wake-up is news
      live_->rb->activate(true);
      return;
    }
    live_->PushGravity();
    live_->rb->activate(true);
  }
}

void RigidBody::SetIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  if (!live_) return;
  // Bullet sorts bodies into moving and still when they are added, so the body goes out and back in.
  WorldState& world = *live_->world;
  world.RemoveBodyFromWorld(*live_);
  // The mass has to change while the body is out of the world, since the sorting happens on
  // re-adding.
  live_->PushMass();
  world.AddBodyToWorld(*live_);
  live_->rb->activate(true);
}

Vector3 RigidBody::centerOfMass() const {
  if (live_ && automaticCenterOfMass_) {
    // A pending collider change can still shift the automatic centre, so it is brought in before
    // the offset is read.
    live_->world->Flush();
    return FromBt(live_->comOffset);
  }
  return centerOfMass_;
}

void RigidBody::SetCenterOfMass(Vector3 local) {
  if (!Finite(IsFinite(local), "a centre of mass")) return;
  centerOfMass_ = local;
  // An explicit centre switches the automatic one off. The Bullet body takes it up at the next
  // flush, not here.
  automaticCenterOfMass_ = false;
  if (live_) live_->shapeDirty = true;
}

Vector3 RigidBody::worldCenterOfMass() const {
  if (!live_) return transform().TransformPoint(centerOfMass_);
  live_->world->Flush();
  return FromBt(live_->rb->getCenterOfMassPosition());
}

void RigidBody::SetMaxAngularVelocity(float radiansPerSecond) {
  if (!Finite(std::isfinite(radiansPerSecond), "a maximum angular velocity")) return;
  maxAngularVelocity_ = std::max(radiansPerSecond, 0.0f);
  if (live_) live_->maxSpin = maxAngularVelocity_;
}

void RigidBody::SetConstraints(int flags) {
  constraints_ = flags;
  if (live_) live_->PushMaterial();
}

Vector3 RigidBody::position() const { return live_ ? live_->ObjectPosition() : transform().position(); }

Quaternion RigidBody::rotation() const { return live_ ? live_->ObjectRotation() : transform().rotation(); }

void RigidBody::SetPosition(Vector3 world) {
  if (!Finite(Within(world, kMaxDistance), "a position")) return;
  if (!live_) {
    transform().SetPosition(world);
    return;
  }
  Quaternion q = live_->ObjectRotation();
  // A teleport: the current rotation is kept, and a pending MovePosition target is dropped so that
  // it cannot pull the body away again. A pending MoveRotation target stays.
  live_->PlaceAt(world, q, true);
  live_->hasMovePosition = false;
  transform().SetPositionAndRotation(world, q);
  // Comes after the transform is written, so that it is given the new pose.
  live_->Saw(transform());
}

void RigidBody::SetRotation(Quaternion world) {
  if (!Finite(IsFinite(world), "a rotation")) return;
  world = world.normalized();
  if (!live_) {
    transform().SetRotation(world);
    return;
  }
  Vector3 p = live_->ObjectPosition();
  live_->PlaceAt(p, world, true);
  // Mirrors SetPosition: only the rotation target is dropped, and a pending position target stays.
  live_->hasMoveRotation = false;
  transform().SetPositionAndRotation(p, world);
  live_->Saw(transform());
}

Vector3 RigidBody::velocity() const { return live_ ? FromBt(live_->rb->getLinearVelocity()) : velocity_; }

void RigidBody::SetVelocity(Vector3 v) {
  if (!SoundMotion(v, {}, "a velocity")) return;
  velocity_ = v;
  if (live_) {
    live_->rb->setLinearVelocity(ToBt(v));
    // Setting a velocity does not wake a sleeping Bullet body, which would otherwise stay still.
    live_->rb->activate(true);
    live_->motionTouched = true;
  }
}

Vector3 RigidBody::angularVelocity() const {
  return live_ ? FromBt(live_->rb->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::SetAngularVelocity(Vector3 w) {
  if (!SoundMotion({}, w, "an angular velocity")) return;
  angularVelocity_ = w;
  if (live_) {
    live_->rb->setAngularVelocity(ToBt(w));
    live_->rb->activate(true);
    live_->motionTouched = true;
  }
}

Vector3 RigidBody::GetPointVelocity(Vector3 worldPoint) const {
  // Linear velocity plus spin × lever: a spin of (0, 2, 0) at offset (1, 0, 0) adds (0, 0, -2).
  // The lever starts at the object's origin here, but at the centre of mass for a live body.
  if (!live_) return velocity_ + Vector3::Cross(angularVelocity_, worldPoint - transform().position());
  return FromBt(live_->rb->getVelocityInLocalPoint(ToBt(worldPoint) - live_->rb->getCenterOfMassPosition()));
}

void RigidBody::AddForce(Vector3 force, ForceMode mode) {
  if (!Finite(IsFinite(force), "a force")) return;
  // Pushes on a body that is not live or is kinematic are dropped, not saved for later.
  if (!live_ || isKinematic_) return;
  btRigidBody& rb = *live_->rb;
  btVector3 f = ToBt(force);
  // Predicts the resulting velocity before anything is applied. If it is out of bounds the whole
  // push is discarded, not scaled down.
  btVector3 v = rb.getLinearVelocity() + Change(f, mode, rb.getInvMass(), live_->world->stepSeconds);
  if (!SoundMotion(FromBt(v), {}, "a force")) return;
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(f); break;
    // Multiplying by the mass cancels Bullet's division by it, so all masses gain the same speed.
    case ForceMode::Acceleration: rb.applyCentralForce(f * mass_); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(f); break;
    // Bullet applies the linear factor itself to forces and impulses but not to a velocity set
    // directly, so locked axes must be masked here.
    case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + f * rb.getLinearFactor()); break;
  }
  rb.activate(true);
  live_->motionTouched = true;
}

void RigidBody::AddTorque(Vector3 torque, ForceMode mode) {
  if (!Finite(IsFinite(torque), "a torque")) return;
  if (!live_ || isKinematic_) return;
  btRigidBody& rb = *live_->rb;
  btVector3 t = ToBt(torque);
  // For Force and Impulse the inverse inertia turns torque into spin change here, which is why
  // Change gets 1 as its inverse mass. The other modes already describe spin.
  btVector3 turn = mode == ForceMode::Force || mode == ForceMode::Impulse ? rb.getInvInertiaTensorWorld() * t : t;
  btVector3 w = rb.getAngularVelocity() + Change(turn, mode, 1, live_->world->stepSeconds);
  if (!SoundMotion({}, FromBt(w), "a torque")) return;
  switch (mode) {
    case ForceMode::Force: rb.applyTorque(t); break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: I·α with the world inertia tensor.
      btMatrix3x3 inertia = rb.getInvInertiaTensorWorld().inverse();
      rb.applyTorque(inertia * t);
      break;
    }
    case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor()); break;
  }
  rb.activate(true);
  live_->motionTouched = true;
}

void RigidBody::AddForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode) {
  if (!Finite(IsFinite(force) && IsFinite(worldPosition), "a force or its point")) return;
  if (!live_ || isKinematic_) return;
  btRigidBody& rb = *live_->rb;
  // Bullet expects the point relative to the centre of mass, not in world space.
  btVector3 r = ToBt(worldPosition) - rb.getCenterOfMassPosition();
  btVector3 f = ToBt(force);
  float step = live_->world->stepSeconds;
  // As a plain force or impulse, the way it is applied below.
  bool massScaled = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange;
  // The mass is already in push, so the mode collapses to its mass-dependent twin. A
  // VelocityChange of 3 on 2 kg becomes an impulse of 6, and Change turns it back into 3.
  ForceMode as = mode == ForceMode::Force || mode == ForceMode::Acceleration ? ForceMode::Force : ForceMode::Impulse;
  btVector3 push = massScaled ? f * mass_ : f;
  btVector3 v = rb.getLinearVelocity() + Change(push, as, rb.getInvMass(), step);
  btVector3 w = rb.getAngularVelocity() + Change(rb.getInvInertiaTensorWorld() * r.cross(push), as, 1, step);
  if (!SoundMotion(FromBt(v), FromBt(w), "a force")) return;
  switch (mode) {
    case ForceMode::Force: rb.applyForce(f, r); break;
    case ForceMode::Acceleration: rb.applyForce(f * mass_, r); break;
    case ForceMode::Impulse: rb.applyImpulse(f, r); break;
    case ForceMode::VelocityChange: rb.applyImpulse(f * mass_, r); break;
  }
  rb.activate(true);
  live_->motionTouched = true;
}

void RigidBody::MovePosition(Vector3 world) {
  if (!Finite(Within(world, kMaxDistance), "a target position")) return;
  if (!live_) {
    transform().SetPosition(world);
    return;
  }
  // Only records the target: position() keeps its old value after this call, and a second call
  // replaces the first target.
  live_->movePosition = world;
  live_->hasMovePosition = true;
}

void RigidBody::MoveRotation(Quaternion world) {
  if (!Finite(IsFinite(world), "a target rotation")) return;
  if (!live_) {
    transform().SetRotation(world.normalized());
    return;
  }
  live_->moveRotation = world.normalized();
  live_->hasMoveRotation = true;
}

Vector3 RigidBody::ClosestPoint(Vector3 worldPoint) const {
  // The body's own position is the answer when no collider qualifies.
  Vector3 best = position();
  float bestDistance = std::numeric_limits<float>::infinity();
  for (Collider* c : GetComponentsInChildren<Collider>()) {
    // Child objects may carry bodies of their own, so colliders attached to another body are
    // skipped, as are triggers and inactive ones.
    if (c->isTrigger || !c->isActiveAndEnabled() || c->attachedRigidbody() != this) continue;
    Vector3 p = c->ClosestPoint(worldPoint);
    float d = (p - worldPoint).sqrMagnitude();
    // Starting from infinity lets the first finite distance win; on a tie the earlier collider is
    // kept.
    if (d < bestDistance) bestDistance = d, best = p;
  }
  return best;
}

}  // namespace engine
