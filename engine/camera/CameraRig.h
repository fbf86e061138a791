#pragma once

#include "engine/camera/TargetGroup.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

#include <utility>
#include <vector>

namespace engine {

class Camera;

/// Keeps a target group in frame: the camera keeps its own viewing direction and moves, smoothly,
/// so that a focus (the player) sits at its place on the screen and every member's sphere is inside
/// the view, but never so far back that the focus looks smaller than a set share of the screen's
/// height. The focus may slide a little from its place to bring others into view; when not all
/// fit, the members nearest the focus are kept. The glide never lets the focus leave its area nor
/// shrink below its share, however fast it moves. A camera that is the child of a rig object is
/// moved through that parent, so its own local offset (a shake) stays on top of the framing.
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
    v("zoomInTime", zoomInTime);
    v("focus", focus);
    v("focusScreenHeight", focusScreenHeight);
    v("focusSize", focusSize);
    v("minimumFocusShare", minimumFocusShare);
    v("focusSlack", focusSlack);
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
  /// With a focus: seconds the camera takes to come in closer to it, when longer than
  /// `smoothTime` (a fight that ends or moves away does not snap the view in); backing away to
  /// keep others in view stays as quick as the rest of the glide.
  float zoomInTime = 0;
  /// Held at `focusScreenHeight` of the screen (0 bottom, 1 top) in the middle across; without
  /// one the group's centre is held in the middle of the screen.
  Ref<Transform> focus;
  float focusScreenHeight = 0.5f;
  /// World height of what the focus stands for (a rider on a horse), units.
  float focusSize = 0;
  /// The focus is never drawn smaller than this share of the screen's height (with a focus size);
  /// members that do not fit then leave the view.
  float minimumFocusShare = 0.1f;
  /// How far the focus may slide from its place, in shares of the screen's width (x) and height
  /// (y) each way, to bring others into view. Zero holds it in place.
  Vector2 focusSlack;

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
  /// Moves a camera position the least so that the focus is inside its area and no farther than
  /// its share allows.
  Vector3 HoldFocus(const Camera& camera, Vector3 position) const;
  /// Depth beyond which the focus looks smaller than its share (infinite without one).
  float FarthestDepth(const Camera& camera) const;

  // RUN TIME STATE
  /// Members by distance from the focus, kept to sort without allocating.
  mutable std::vector<std::pair<float, const TargetGroup::Member*>> order_;
  Vector3 velocity_;
  Vector3 current_;
  /// The focus's depth in view last frame, and how fast the slow approach is closing it.
  float depth_ = 0;
  float depthVelocity_ = 0;
  bool hasCurrent_ = false;
};

}  // namespace engine
