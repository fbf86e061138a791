#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class RectTransform;

/// A screen-space interface root that covers the screen. Its rectangle is the screen divided by the
/// scale factor and its scale is the scale factor, so world positions under it are screen pixels.
class Canvas : public Component {
  NG_OBJECT(Canvas, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("sortingOrder", sortingOrder);
  }

  /// Canvas units per screen pixel; set by a CanvasScaler, else 1.
  float scaleFactor() const { return scaleFactor_; }
  /// Fits the canvas's rectangle to the current screen and scale factor.
  void FitToScreen();

  RectTransform& rectTransform() const;
  /// Screen size in pixels from the engine, or a portrait default in a scene without one.
  Vector2 screenSize() const;

  /// Higher canvases take pointers first and draw on top.
  int sortingOrder = 0;

 protected:
  void Wake() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  // RUN TIME PROPERTIES FOLLOW
  float scaleFactor_ = 1;
};

}  // namespace engine
