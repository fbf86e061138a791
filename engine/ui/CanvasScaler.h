#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

/// Sets its canvas's scale factor so that a layout made for `referenceResolution` fits the screen.
/// The factor blends the width ratio (match 0) and the height ratio (match 1) logarithmically, so a
/// match of 0.5 halves the way in powers of the two ratios.
class CanvasScaler : public Component {
  NG_OBJECT(CanvasScaler, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("referenceResolution", referenceResolution_);
    v("matchWidthOrHeight", matchWidthOrHeight_);
  }

  float matchWidthOrHeight() const { return matchWidthOrHeight_; }
  /// 0 follows the screen's width, 1 its height; clamped to 0..1.
  void SetMatchWidthOrHeight(float match);
  Vector2 referenceResolution() const { return referenceResolution_; }

  /// The scale factor for a screen of this size in pixels.
  float ScaleFactorFor(Vector2 screenSize) const;
  /// Pushes the factor to the canvas on the same object.
  void Apply();

 protected:
  void Wake() override;
  void OnEnabled() override;

 private:
  // CONFIGURATION PROPERTIES FOLLOW
  Vector2 referenceResolution_{1080, 1920};
  float matchWidthOrHeight_ = 1;
};

}  // namespace engine
