#pragma once

#include "engine/physics/Joint.h"

namespace engine {

enum class ConfigurableJointMotion { Locked, Limited, Free };
enum class RotationDriveMode { XYAndZ, Slerp };

/// A six-axis joint. Its frame: x along `axis`, y along `secondaryAxis` made perpendicular to it,
/// z their cross product. Each linear and angular axis is locked, limited or free; the angular
/// drives turn the body towards `targetRotation`, which is in joint space and relative to the
/// pose the joint was built in (identity holds that pose).
class ConfigurableJoint : public Joint {
  NG_OBJECT(ConfigurableJoint, Joint)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("secondaryAxis", secondaryAxis);
    v("xMotion", xMotion);
    v("yMotion", yMotion);
    v("zMotion", zMotion);
    v("angularXMotion", angularXMotion);
    v("angularYMotion", angularYMotion);
    v("angularZMotion", angularZMotion);
    v("linearLimit", linearLimit);
    v("lowAngularXLimit", lowAngularXLimit);
    v("highAngularXLimit", highAngularXLimit);
    v("angularYLimit", angularYLimit);
    v("angularZLimit", angularZLimit);
    v("angularXDrive", angularXDrive);
    v("angularYZDrive", angularYZDrive);
    v("targetRotation", targetRotation);
    v("rotationDriveMode", rotationDriveMode);
    v("projectionMode", projectionMode);
    v("projectionDistance", projectionDistance);
    v("projectionAngle", projectionAngle);
    v("configuredInWorldSpace", configuredInWorldSpace);
    v("swapBodies", swapBodies);
  }

  // CONFIGURATION PROPERTIES FOLLOW
  /// Local space of the joint's object.
  Vector3 secondaryAxis = Vector3::up();
  ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
  /// Metres from the anchor, for every limited linear axis.
  SoftJointLimit linearLimit;
  /// Degrees about the joint's x axis; low in -180..0, high in 0..180.
  SoftJointLimit lowAngularXLimit;
  SoftJointLimit highAngularXLimit;
  /// Degrees either way about the joint's y and z axes, 0..180.
  SoftJointLimit angularYLimit;
  SoftJointLimit angularZLimit;
  JointDrive angularXDrive;
  JointDrive angularYZDrive;
  /// Joint space, relative to the starting pose.
  Quaternion targetRotation = Quaternion::identity();
  RotationDriveMode rotationDriveMode = RotationDriveMode::XYAndZ;
  JointProjectionMode projectionMode = JointProjectionMode::None;
  float projectionDistance = 0.1f;  // metres
  float projectionAngle = 180;      // degrees
  /// The axes are world axes instead of the object's local ones.
  bool configuredInWorldSpace = false;
  /// Treats the connected body as the joint's own body and the other way round.
  bool swapBodies = false;
};

}  // namespace engine
