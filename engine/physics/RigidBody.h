#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

#include <cstdint>

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyState;
struct WorldState;
}

/// How AddForce and AddTorque read their vector.
enum class ForceMode {
  Force,           // newtons, spread over the next step
  Acceleration,    // metres per second squared over the next step, whatever the mass
  Impulse,         // newton seconds, at once
  VelocityChange,  // metres per second, at once, whatever the mass
};

/// Axes a body may not move or turn along (world axes), as bit flags.
struct RigidbodyConstraints {
  enum : int {
  None = 0,
  FreezePositionX = 1 << 1,
  FreezePositionY = 1 << 2,
  FreezePositionZ = 1 << 3,
  FreezeRotationX = 1 << 4,
  FreezeRotationY = 1 << 5,
  FreezeRotationZ = 1 << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
  };
};

/// A simulated body. It collects the colliders on its object and on children that have no body of
/// their own; without any collider it still moves but touches nothing.
class RigidBody : public Component {
  NG_OBJECT(RigidBody, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("mass", mass_);
    v("drag", drag_);
    v("angularDrag", angularDrag_);
    v("useGravity", useGravity_);
    v("isKinematic", isKinematic_);
    v("automaticCenterOfMass", automaticCenterOfMass_);
    v("centerOfMass", centerOfMass_);
    v("maxAngularVelocity", maxAngularVelocity_);
    v("constraints", constraints_);
  }

  RigidBody();
  ~RigidBody() override;

  /// Kilograms; values at or below zero are refused.
  float mass() const { return mass_; }
  void SetMass(float kilograms);
  /// Linear damping per second: each step scales velocity by 1 / (1 + drag * step).
  float drag() const { return drag_; }
  void SetDrag(float perSecond);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float perSecond);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  /// A kinematic body is moved only by code and pushes dynamic bodies without being pushed.
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  /// Local space of the body's object. Setting it switches the automatic centre off.
  Vector3 centerOfMass() const;
  void SetCenterOfMass(Vector3 local);
  bool automaticCenterOfMass() const { return automaticCenterOfMass_; }
  Vector3 worldCenterOfMass() const;
  /// Radians per second.
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float radiansPerSecond);
  int constraints() const { return constraints_; }
  void SetConstraints(int flags);

  /// World pose of the body's object. Setting it teleports the body (velocity is kept).
  Vector3 position() const;
  void SetPosition(Vector3 world);
  Quaternion rotation() const;
  void SetRotation(Quaternion world);

  /// Metres per second, world space.
  Vector3 velocity() const;
  void SetVelocity(Vector3 metresPerSecond);
  /// Radians per second about world axes.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(Vector3 radiansPerSecond);
  /// Velocity of the body's material at a world point.
  Vector3 GetPointVelocity(Vector3 worldPoint) const;

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode = ForceMode::Force);

  /// Moves the body to the pose at the next physics step (a kinematic body sweeps there).
  void MovePosition(Vector3 world);
  void MoveRotation(Quaternion world);

  /// The point on this body's colliders nearest to `worldPoint` (the point itself when inside,
  /// the body's position when it has no collider).
  Vector3 ClosestPoint(Vector3 worldPoint) const;


  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::BodyState;
  friend struct physics_detail::WorldState;

  // CONFIGURATION PROPERTIES FOLLOW
  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool automaticCenterOfMass_ = true;
  Vector3 centerOfMass_;  // local; used when automaticCenterOfMass_ is off
  float maxAngularVelocity_ = 7;
  int constraints_ = RigidbodyConstraints::None;

  bool Finite(bool finite, const char* what);
  bool SoundMotion(Vector3 velocity, Vector3 spin, const char* what);

  // RUN TIME PROPERTIES FOLLOW
  physics_detail::BodyState* live_ = nullptr;  // owned by the scene's PhysicsWorld while enabled
  bool warnedNonFinite_ = false;
  Vector3 velocity_;                           // kept while not live, pushed on enable
  Vector3 angularVelocity_;
};

}  // namespace engine
