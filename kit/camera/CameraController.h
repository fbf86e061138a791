#pragma once

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/data/Object.h"
#include "engine/scene/Transform.h"

#include <vector>

namespace Vantor {

/// Moves a control transform towards goal framing with exponential smoothing. The fits keep the
/// viewing direction and only move the camera; the smoothing turns the view by angle and eases the
/// look-at distance separately, so the camera swings round instead of cutting across.
class CameraController {
 public:
  CameraController(engine::Camera& camera, engine::Transform& controlTransform, bool processFov);

  /// Frames every point inside the margins (fractions of the screen) while looking along `forward`.
  void FitByMove(engine::Vector3 forward, float topMargin, float bottomMargin, float leftMargin, float rightMargin,
                 const std::vector<engine::Vector3>& points);
  /// Frames the sphere while looking along `forward`; the horizontal fit ignores the margins.
  void FitByMoveSphere(engine::Vector3 forward, engine::Vector3 center, float radius, float topMargin,
                       float bottomMargin);
  /// Jumps to the goals and applies them.
  void Converge();
  /// One smoothing step of `deltaTime` seconds.
  void ManualUpdate(float deltaTime);

  engine::Vector3 position() const { return position_; }
  engine::Vector3 target() const { return target_; }
  engine::Vector3 upVector() const { return upVector_; }

  /// World space.
  engine::Vector3 PositionGoal;
  engine::Vector3 TargetGoal;
  /// Vertical, degrees.
  float FieldOfViewGoal = 60;
  /// Per second: the fraction of the remaining way covered in a frame is Stiffness x frame time.
  float Stiffness = 1;
  engine::Vector3 UpVectorGoal;

 private:
  void UpdateInterpolation(float deltaTime);

  engine::Ref<engine::Transform> controlTransform_;
  engine::Ref<engine::Camera> camera_;
  engine::Vector3 position_;
  engine::Vector3 target_;
  engine::Vector3 upVector_;
  bool processFov_;
};

}  // namespace Vantor
