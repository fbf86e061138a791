#pragma once

#include "engine/camera/TargetGroup.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Camera;

/// Keeps a target group in frame: the camera keeps its own viewing direction and moves, smoothly,
/// so that a focus (the player) sits at a fixed height on the screen and every member's sphere is
/// inside the view, but never so far back that the focus looks smaller than a set share of the
/// screen's height. A camera that is the child of a rig object is moved through that parent, so
/// its own local offset (a shake) stays on top of the framing.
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
    v("focus", focus);
    v("focusScreenHeight", focusScreenHeight);
    v("focusSize", focusSize);
    v("minimumFocusShare", minimumFocusShare);
  }

  Ref<TargetGroup> targetGroup;
  /// The camera to move; the scene's main camera when not set.
  Ref<Camera> camera;
  /// Fraction of each member's radius added around it.
  float margin = 0.15f;
  /// The camera never comes closer to the focus than this, world units along its view.
  float minimumDistance = 4;
  /// Seconds of scaled time the camera takes to settle.
  float smoothTime = 0.35f;
  /// Held at `focusScreenHeight` of the screen (0 bottom, 1 top) in the middle across; without
  /// one the group's centre is held in the middle of the screen.
  Ref<Transform> focus;
  float focusScreenHeight = 0.5f;
  /// World height of what the focus stands for (a rider on a horse), units.
  float focusSize = 0;
  /// The focus is never drawn smaller than this share of the screen's height (with a focus size);
  /// members that do not fit then leave the view.
  float minimumFocusShare = 0.1f;

  /// Where the camera should be to frame the group now; false when the group is empty.
  bool DesiredPosition(Vector3& position) const;
  /// Puts the camera where it should be at once; a new level starts framed, not gliding in.
  void Snap();

  void Start() override { Snap(); }
  void LateUpdate() override;

 private:
  Camera* ResolveCamera() const;
  /// The transform that carries the camera: its parent when it has one.
  static Transform& Carrier(Camera& camera);

  // RUN TIME STATE
  Vector3 velocity_;
  Vector3 current_;
  bool hasCurrent_ = false;
};

}  // namespace engine
