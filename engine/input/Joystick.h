#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"

#include <utility>
#include <vector>

namespace engine {

/// An on-screen stick: an element on the canvas whose rectangle is the stick's ring. A press or drag
/// inside sets the stick to the pointer's offset from the ring's centre, in units of the ring's
/// radius (half the smaller side) and clamped to length 1; releasing centres it.
///
/// A floating stick's rectangle is instead the area that takes presses (the lower screen, say):
/// a press anywhere in it (below `pressAreaTop`, a share of its height) puts the ring (`ring`,
/// radius `floatingRadius` canvas units) under the pointer, the stick reads the drag from there, and
/// the ring fades out after the release. It may share its element with other pointer handlers.
///
/// With `keyboard` on, held keys steer through the same values while no pointer holds the stick:
/// W A S D, and the arrow keys in builds without the development keys (which claim the arrows).
///
/// What it reports, in this order of rules:
/// - dead zone: a stick shorter than `deadZone` reads as released, both values 0. Longer sticks are
///   reported as they are, not rescaled, so a value read is always the true stick offset.
/// - axis snapping: an axis with snapping on reads -1, 0 or +1, whichever is nearest to its value
///   (0 while its magnitude is below 0.5). With both axes snapped the stick has eight directions.
class Joystick : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
  NG_OBJECT(Joystick, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("deadZone", deadZone);
    v("snapHorizontal", snapHorizontal);
    v("snapVertical", snapVertical);
    v("handle", handle);
    v("floating", floating);
    v("floatingRadius", floatingRadius);
    v("ring", ring);
    v("pressAreaTop", pressAreaTop);
    v("keyboard", keyboard);
  }

  /// -1..1; maps to world x.
  float Horizontal() const;
  /// -1..1; maps to world z.
  float Vertical() const;
  Vector2 Direction() const { return {Horizontal(), Vertical()}; }
  /// The stick as pushed, before dead zone and snapping.
  Vector2 rawInput() const { return input_; }

  /// Puts the stick where a finger would (tests and the bot). Clamped to length 1; non-finite
  /// values centre it.
  void SetValues(float horizontal, float vertical);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;

  // CONFIGURATION PROPERTIES FOLLOW
  /// Fraction of the radius, 0..1.
  float deadZone = 0;
  bool snapHorizontal = false;
  bool snapVertical = false;
  /// The knob, anchored at the ring's centre; moved to show the stick. Optional.
  Ref<RectTransform> handle;
  bool floating = false;
  /// The floating ring's radius in canvas units.
  float floatingRadius = 150;
  /// The floating ring (a child of the stick's element, parent of the knob); shown while pressed.
  Ref<RectTransform> ring;
  /// 0..1 of the element's height from its bottom; a floating stick takes presses below it.
  float pressAreaTop = 1;
  bool keyboard = false;

  /// 0..1: how much of the floating ring shows (1 while pressed, then fading out).
  float ringVisibility() const { return ringVisibility_; }
  bool pressed() const { return pressed_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  float Processed(float axis, bool snap) const;
  void MoveHandle();
  float Radius() const;
  /// Local point of the pointer in the stick's element; false when it misses the plane.
  bool LocalPoint(const PointerEventData& eventData, Vector2& local) const;
  void ShowRing(float visibility);
  Vector2 KeyboardDirection() const;

  // RUN TIME PROPERTIES FOLLOW
  Vector2 input_;
  /// Where the floating ring's centre sits, local to the stick's element.
  Vector2 ringCentre_;
  float ringVisibility_ = 1;
  bool pressed_ = false;
  bool steeredByKeys_ = false;
  /// Alphas the ring's and knob's images have in the scene, which the fade scales.
  std::vector<std::pair<Ref<Graphic>, float>> ringAlphas_;
};

}  // namespace engine
