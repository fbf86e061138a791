#pragma once

#include "engine/core/Math.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace Rellis {

/// Drives one bone of an active ragdoll: every frame it sets its joint's target rotation so that
/// the drive turns the bone towards the local rotation of the matching bone of the animated copy.
/// Driven (enabled): spring `_spring`, angular motions free. Limp (disabled): spring 0, angular
/// motions limited. Broken (its joint gave way): inert for good.
class ConfigurableJointRotationFollower : public engine::Component {
  NG_OBJECT(ConfigurableJointRotationFollower, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("_targetTransform", _targetTransform);
    v("_configurableJoint", _configurableJoint);
    v("_defaultSpring", _defaultSpring);
  }

  /// Authoring: the bone to follow and the joint to drive; the joint's angular X drive spring
  /// now becomes the default spring.
  void Initialize(engine::Transform* targetTransform, engine::ConfigurableJoint* joint);
  /// Stores the spring; it reaches the joint at once only while the follower is enabled.
  void SetSpring(float spring);
  /// Switches between driven and limp. Hides Component::SetEnabled on purpose: the joint follows.
  void SetEnabled(bool enabled);

  engine::Transform* targetTransform() const { return _targetTransform.get(); }
  engine::ConfigurableJoint* configurableJoint() const { return _configurableJoint.get(); }
  float defaultSpring() const { return _defaultSpring; }
  float spring() const { return _spring; }
  bool broken() const { return _broken; }
  engine::Quaternion startLocalRotation() const { return _startLocalRotation; }
  engine::Quaternion worldToJointSpace() const { return _worldToJointSpace; }

  void Wake() override;
  void Update() override;
  void OnJointBreak(float breakForce) override;

 protected:
  void PrefetchForCallback() override;

 private:
  void UpdateSpring();
  /// False (with one warning) when there is no joint.
  bool HasJoint();
  /// False (with one warning) when there is nothing sound to turn the bone towards.
  bool CanFollow();
  void WarnOnce(const char* problem);

  // Laid out in the order the prefetch hook and Update read them, so they fill the fewest lines
  // after the component's header, which the scene asks for well ahead: the hook's own reads first.

  // RUN TIME PROPERTIES FOLLOW
  // What Update read last, for asking for its memory ahead; only ever prefetched, never read.
  const engine::Transform* _lastTarget = nullptr;
  // The address only: the joint may be gone by the next prefetch, which must not reach into it.
  const void* _lastJointTarget = nullptr;

  // CONFIGURATION PROPERTIES FOLLOW
  engine::Ref<engine::Transform> _targetTransform;
  engine::Ref<engine::ConfigurableJoint> _configurableJoint;
  /// Newton metres per radian; the drive spring captured at authoring time.
  float _defaultSpring = 0;

  // RUN TIME PROPERTIES FOLLOW
  bool _broken = false;
  /// The joint's axis and secondary axis are parallel, so it has no frame to drive in.
  bool _degenerateFrame = false;
  bool _warned = false;
  engine::Quaternion _startLocalRotation = engine::Quaternion::identity();
  /// Its inverse, the way back, is its conjugate, formed where it is used.
  engine::Quaternion _worldToJointSpace = engine::Quaternion::identity();
  float _spring = 0;
};

}  // namespace Rellis
