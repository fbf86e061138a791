#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"

namespace engine {

/// An on-screen stick: an element on the canvas whose rectangle is the stick's ring. A press or drag
/// inside sets the stick to the pointer's offset from the ring's centre, in units of the ring's
/// radius (half the smaller side) and clamped to length 1; releasing centres it.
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

 private:
  float Processed(float axis, bool snap) const;
  void MoveHandle();
  float Radius() const;

  // RUN TIME PROPERTIES FOLLOW
  Vector2 input_;
};

}  // namespace engine
