#pragma once

#include "engine/core/Math.h"

namespace engine {
class Camera;
class CanvasScaler;
}  // namespace engine

namespace NewGame {

/// Screen-shape rules used at start-up.
class ScreenUtility {
 public:
  /// Width / height of the screen the layouts are made for.
  static constexpr float baseScreenRatio = 0.8f;

  /// On screens taller than the base ratio, widens the camera's vertical field of view by
  /// base / aspect and lets the canvas follow the screen's width. Either may be null.
  static void AdjustCameraAndCanvasScaler(engine::Camera* camera, engine::CanvasScaler* canvasScaler);
  /// A pixel position as a fraction of the screen, 0..1 on each axis for points on it.
  static engine::Vector2 GetNormalizedScreenPosition(engine::Vector2 screenPosition);
};

}  // namespace NewGame
