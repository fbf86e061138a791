#include "game/ragdoll/ConfigurableJointRotationFollower.h"

#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Rellis {

NG_REGISTER(ConfigurableJointRotationFollower)

using engine::ConfigurableJointMotion;
using engine::Quaternion;
using engine::Vector3;

void ConfigurableJointRotationFollower::Initialize(engine::Transform* targetTransform, engine::ConfigurableJoint* joint) {
  _targetTransform = targetTransform;
  _configurableJoint = joint;
  _defaultSpring = engine::Deref(joint).angularXDrive.positionSpring;
}

void ConfigurableJointRotationFollower::SetSpring(float spring) {
  _spring = spring;
  if (enabled()) UpdateSpring();
}

void ConfigurableJointRotationFollower::SetEnabled(bool enable) {
  Component::SetEnabled(enable);
  if (_broken || !HasJoint()) return;
  UpdateSpring();
  ConfigurableJointMotion motion = enable ? ConfigurableJointMotion::Free : ConfigurableJointMotion::Limited;
  engine::ConfigurableJoint& joint = *_configurableJoint;
  joint.angularXMotion = motion;
  joint.angularYMotion = motion;
  joint.angularZMotion = motion;
}

void ConfigurableJointRotationFollower::Wake() {
  _spring = _defaultSpring;
  engine::ConfigurableJoint* joint = _configurableJoint.get();
  if (!joint) return;
  _startLocalRotation = joint->transform().localRotation();
  // The joint frame: x along the axis, y along the secondary axis made perpendicular, z = x × y.
  Vector3 forward = Vector3::Cross(joint->axis, joint->secondaryAxis).normalized();
  Vector3 up = Vector3::Cross(forward, joint->axis).normalized();
  _degenerateFrame = forward == Vector3::zero() || up == Vector3::zero();
  if (_degenerateFrame) return;
  _worldToJointSpace = Quaternion::LookRotation(forward, up);
}

void ConfigurableJointRotationFollower::PrefetchForCallback() {
  // What Update reaches through the follower, then the rest of the follower itself: the header the
  // scene asked for holds the first fields, so only the life blocks' addresses may still wait here.
  if (_lastTarget) engine::Prefetch<128>(_lastTarget);  // its local pose is in its first lines
  if (_lastJointTarget) engine::Prefetch<sizeof(Quaternion)>(_lastJointTarget);
  engine::Prefetch<sizeof(ConfigurableJointRotationFollower) + 63>(this);
  engine::PrefetchLine(_targetTransform.LifeHandle().get());
  engine::PrefetchLine(_configurableJoint.LifeHandle().get());
}

void ConfigurableJointRotationFollower::Update() {
  if (_broken) return;
  engine::Transform* target = _targetTransform.get();
  engine::ConfigurableJoint* joint = _configurableJoint.get();
  if (!target || !joint || _degenerateFrame) {
    CanFollow();  // says which, once
    return;
  }
  _lastTarget = target;
  _lastJointTarget = &joint->targetRotation;
  // The turn from the animated bone's pose back to the start pose, carried into the joint's frame.
  joint->targetRotation =
      (Quaternion::Inverse(_worldToJointSpace) * (Quaternion::Inverse(target->localRotation()) * _startLocalRotation)) *
      _worldToJointSpace;
}

void ConfigurableJointRotationFollower::OnJointBreak(float breakForce) { _broken = true; }

void ConfigurableJointRotationFollower::UpdateSpring() {
  if (_broken || !HasJoint()) return;
  float spring = !enabled() ? 0 : (scene().running() ? _spring : _defaultSpring);
  engine::ConfigurableJoint& joint = *_configurableJoint;
  engine::JointDrive xDrive = joint.angularXDrive;
  xDrive.positionSpring = spring;
  joint.angularXDrive = xDrive;
  engine::JointDrive yzDrive = joint.angularYZDrive;
  yzDrive.positionSpring = spring;
  joint.angularYZDrive = yzDrive;
}

bool ConfigurableJointRotationFollower::HasJoint() {
  if (_configurableJoint) return true;
  WarnOnce("has no joint to drive");
  return false;
}

bool ConfigurableJointRotationFollower::CanFollow() {
  if (!HasJoint()) return false;
  if (!_targetTransform) {
    WarnOnce("has no bone to follow");
    return false;
  }
  if (_degenerateFrame) {
    WarnOnce("drives a joint whose axis is parallel to its secondary axis");
    return false;
  }
  return true;
}

void ConfigurableJointRotationFollower::WarnOnce(const char* problem) {
  if (_warned) return;
  _warned = true;
  engine::Log::Warning("[ConfigurableJointRotationFollower] {0} {1}; it does not follow", object().HierarchyPath(),
                       problem);
}

}  // namespace Rellis
