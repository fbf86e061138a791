#pragma once

#include "engine/camera/TargetGroup.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Camera;

/// Keeps a target group in frame: the camera keeps its own viewing direction and moves
/// along it, smoothly, so that the group's bounding sphere fits the narrower of the two
/// fields of view with a margin.
class CameraRig : public Component {
  NG_OBJECT(CameraRig, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("targetGroup", targetGroup);
    v("camera", camera);
    v("margin", margin);
    v("minimumDistance", minimumDistance);
    v("smoothTime", smoothTime);
  }

  Ref<TargetGroup> targetGroup;
  /// The camera to move; the scene's main camera when not set.
  Ref<Camera> camera;
  /// Fraction of the group's radius added around it.
  float margin = 0.15f;
  /// The camera never comes closer to the centre than this, world units.
  float minimumDistance = 4;
  /// Seconds of scaled time the camera takes to settle.
  float smoothTime = 0.35f;

  /// Where the camera should be to frame the group now; false when the group is empty.
  bool DesiredPosition(Vector3& position) const;
  /// Puts the camera where it should be at once; a new level starts framed, not gliding in.
  void Snap();

  void Start() override { Snap(); }
  void LateUpdate() override;

 private:
  Camera* ResolveCamera() const;

  // RUN TIME STATE
  Vector3 velocity_;
};

}  // namespace engine
