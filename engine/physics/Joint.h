#pragma once

#include "engine/core/Math.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Component.h"

#include <limits>

namespace engine {

namespace physics_detail {
struct JointState;
struct WorldState;
}

/// An angular or linear limit. `limit` is in degrees for angles, metres for distances.
struct SoftJointLimit {
  template <class V>
  void Fields(V& v) {
    v("limit", limit);
    v("bounciness", bounciness);
    v("contactDistance", contactDistance);
  }
  float limit = 0;
  float bounciness = 0;       // 0 stops dead at the limit, 1 bounces back fully
  float contactDistance = 0;  // how early the limit starts acting, same unit as `limit`
  bool operator==(const SoftJointLimit&) const = default;
};

/// A spring at a limit (degrees or metres), 0 for a hard limit.
struct SoftJointLimitSpring {
  template <class V>
  void Fields(V& v) {
    v("spring", spring);
    v("damper", damper);
  }
  float spring = 0;
  float damper = 0;
  bool operator==(const SoftJointLimitSpring&) const = default;
};

/// A spring that turns (or moves) a joint towards its target.
struct JointDrive {
  template <class V>
  void Fields(V& v) {
    v("positionSpring", positionSpring);
    v("positionDamper", positionDamper);
    v("maximumForce", maximumForce);
    v("useAcceleration", useAcceleration);
  }
  /// Newton metres per radian (per radian per second squared with useAcceleration).
  float positionSpring = 0;
  /// Newton metre seconds per radian (or the acceleration form).
  float positionDamper = 0;
  /// Cap on the drive's torque, newton metres.
  float maximumForce = std::numeric_limits<float>::max();
  /// Spring and damper act as accelerations, scaled by the bodies' inertia.
  bool useAcceleration = false;
  bool operator==(const JointDrive&) const = default;
};

enum class JointProjectionMode { None, PositionAndRotation };

/// Ties the joint's object's body to `connectedBody` (or to the world when empty).
/// Fields may be changed at any time; the world applies the change at the next physics step.
/// A joint needs a RigidBody on its own object.
class Joint : public Component {
  NG_OBJECT(Joint, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("connectedBody", connectedBody);
    v("connectedArticulationBody", connectedArticulationBody);
    v("anchor", anchor);
    v("axis", axis);
    v("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
    v("connectedAnchor", connectedAnchor);
    v("breakForce", breakForce);
    v("breakTorque", breakTorque);
    v("enableCollision", enableCollision);
    v("enablePreprocessing", enablePreprocessing);
    v("massScale", massScale);
    v("connectedMassScale", connectedMassScale);
  }

  Joint();
  ~Joint() override;

  // CONFIGURATION PROPERTIES FOLLOW
  Ref<RigidBody> connectedBody;
  /// Kept for data made with articulations; this engine has none, so it never takes part.
  Ref<Component> connectedArticulationBody;
  /// Local space of the joint's object.
  Vector3 anchor;
  /// Primary axis, local space of the joint's object.
  Vector3 axis = Vector3::right();
  /// Computes `connectedAnchor` from the pose when the joint is built.
  bool autoConfigureConnectedAnchor = true;
  /// Local space of the connected body's object, or world space without a connected body.
  Vector3 connectedAnchor;
  /// Newtons; the joint breaks when its constraint force exceeds this (0: at the next step).
  /// The largest float means never: data files hold finite numbers only.
  float breakForce = std::numeric_limits<float>::max();
  /// Newton metres.
  float breakTorque = std::numeric_limits<float>::max();
  /// Lets the two joined bodies collide with each other.
  bool enableCollision = false;
  bool enablePreprocessing = true;
  /// Scales the body's mass and inertia as the joint's solver sees them.
  float massScale = 1;
  float connectedMassScale = 1;

  /// Force the joint applied in the last step, newtons (zero when not live).
  Vector3 currentForce() const;
  Vector3 currentTorque() const;
  /// True once the joint broke; a broken joint is removed at the end of the frame.
  bool broken() const { return broken_; }

  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::JointState;
  friend struct physics_detail::WorldState;

  // RUN TIME PROPERTIES FOLLOW
  physics_detail::JointState* live_ = nullptr;  // owned by the scene's PhysicsWorld while enabled
  bool broken_ = false;
};

}  // namespace engine
