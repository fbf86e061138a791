#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Scene;

/// A perspective camera looking along its transform's forward (+z) with y up.
/// Screen points are pixels with y up from the bottom; their z is the depth in front of the camera.
class Camera : public Component {
  NG_OBJECT(Camera, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("fieldOfView", fieldOfView_);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
    v("isMain", isMain);
  }

  /// Vertical field of view, degrees.
  float fieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees);
  /// Width / height: the screen's unless set.
  float aspect() const;
  void SetAspect(float aspect) { aspectOverride_ = aspect; }

  int pixelWidth() const;
  int pixelHeight() const;

  Vector3 WorldToScreenPoint(Vector3 world) const;
  /// The world point at depth `screen.z` in front of the camera under the pixel (screen.x, screen.y).
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  /// The direction of the ray from the camera through a pixel, world space, unit length.
  Vector3 ScreenPointToRayDirection(Vector2 screen) const;

  /// The first enabled camera marked main, else the first enabled camera, in the scene; or null.
  static Camera* main(const Scene& scene);
  /// The same for the running engine's scene.
  static Camera* main();

  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool isMain = false;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  // CONFIGURATION PROPERTIES FOLLOW
  float fieldOfView_ = 60;

  // RUN TIME PROPERTIES FOLLOW
  float aspectOverride_ = 0;
};

}  // namespace engine
