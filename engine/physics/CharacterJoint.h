#pragma once

#include "engine/physics/Joint.h"

namespace engine {

/// A ball joint with a twist limit about `axis` and two swing limits: about `swingAxis`
/// (swing 1) and about the axis perpendicular to both (swing 2). Limits in degrees.
class CharacterJoint : public Joint {
  NG_OBJECT(CharacterJoint, Joint)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("swingAxis", swingAxis);
    v("twistLimitSpring", twistLimitSpring);
    v("lowTwistLimit", lowTwistLimit);
    v("highTwistLimit", highTwistLimit);
    v("swingLimitSpring", swingLimitSpring);
    v("swing1Limit", swing1Limit);
    v("swing2Limit", swing2Limit);
    v("enableProjection", enableProjection);
    v("projectionDistance", projectionDistance);
    v("projectionAngle", projectionAngle);
  }

  // CONFIGURATION PROPERTIES FOLLOW
  /// Local space of the joint's object.
  Vector3 swingAxis = Vector3::up();
  SoftJointLimitSpring twistLimitSpring;
  SoftJointLimit lowTwistLimit{-20};
  SoftJointLimit highTwistLimit{70};
  SoftJointLimitSpring swingLimitSpring;
  SoftJointLimit swing1Limit{40};
  SoftJointLimit swing2Limit{40};
  /// Snaps the body back when it drifts further than these from where the joint holds it.
  bool enableProjection = false;
  float projectionDistance = 0.1f;  // metres
  float projectionAngle = 180;      // degrees
};

}  // namespace engine
