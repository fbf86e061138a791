#pragma once

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"
#include "game/loop/Level.h"
#include "kit/camera/CameraController.h"

#include <memory>
#include <vector>

namespace NewGame {

/// The camera rig of the game shell: its controller moves this component's transform and reads the
/// main camera, a child of the rig at local position zero, which the shake jolts. However a shake
/// ends (played out, cut short by the next, or its component disabled or destroyed mid-way), the
/// camera is put back at local position zero.
class CameraControl : public engine::Component {
  NG_OBJECT(CameraControl, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("mainCamera", mainCamera);
    v("stiffness", stiffness);
  }

  /// Makes the controller; call once before the first frame the component is active.
  void Initialize();
  /// Binds a level and snaps the rig to its framing.
  void StartLevel(Level& level);
  /// A short jolt of the camera: 0.15 s, 0.2 on each axis, 5 vibrations.
  void Shake();

  Vantor::CameraController* controller() const { return cameraController.get(); }
  const engine::TweenHandle& currentShake() const { return shakeTweener; }

  engine::Ref<engine::Camera> mainCamera;
  /// Per second, handed to the controller.
  float stiffness = 1;

 protected:
  /// Fits and smooths once a frame. In the per-frame update, before the tweens and the late
  /// updates, so a camera rig that moves this transform later in the frame has the last word.
  void Update() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  void ShakeCamera(float duration, engine::Vector3 strength, int vibrato);
  void UpdateCameraController();
  /// Ends a running shake at once; its completion puts the camera back at zero.
  void EndShake();

  // RUN TIME PROPERTIES FOLLOW
  std::unique_ptr<Vantor::CameraController> cameraController;
  engine::Vector3 forward;
  /// Cleared before every fit and never filled: the fit holds the rig where the camera is.
  std::vector<engine::Vector3> points;
  engine::Ref<Level> level;
  engine::TweenHandle shakeTweener;
};

}  // namespace NewGame
