#include "engine/input/Joystick.h"

#include "engine/data/TypeRegistry.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

NG_REGISTER(Joystick)

namespace {

constexpr float kSnapThreshold = 0.5f;

Vector2 ClampToUnitCircle(Vector2 v) {
  const float length = v.magnitude();
  return length > 1 ? v / length : v;
}

}  // namespace

float Joystick::Processed(float axis, bool snap) const {
  if (input_.magnitude() < Clamp01(deadZone)) return 0;
  if (!snap) return axis;
  return std::fabs(axis) < kSnapThreshold ? 0.0f : Sign(axis);
}

float Joystick::Horizontal() const { return Processed(input_.x, snapHorizontal); }
float Joystick::Vertical() const { return Processed(input_.y, snapVertical); }

void Joystick::SetValues(float horizontal, float vertical) {
  const Vector2 v{horizontal, vertical};
  input_ = IsFinite(v) ? ClampToUnitCircle(v) : Vector2::zero();
  MoveHandle();
}

float Joystick::Radius() const {
  auto* rect = dynamic_cast<const RectTransform*>(&transform());
  if (!rect) return 0;
  const Rect r = rect->rect();
  return std::min(r.width, r.height) * 0.5f;
}

void Joystick::OnPointerDown(PointerEventData& eventData) { OnDrag(eventData); }

void Joystick::OnDrag(PointerEventData& eventData) {
  auto* rect = dynamic_cast<const RectTransform*>(&transform());
  const float radius = Radius();
  if (!rect || !(radius > 0)) return;
  const Raycaster* module = eventData.pointerPressRaycast.module;
  const Camera* camera = module ? module->eventCamera() : nullptr;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, eventData.position, camera, local)) return;
  const Vector2 offset = (local - rect->rect().center()) / radius;
  SetValues(offset.x, offset.y);
}

void Joystick::OnPointerUp(PointerEventData&) { SetValues(0, 0); }

void Joystick::MoveHandle() {
  if (RectTransform* knob = handle.get()) knob->SetAnchoredPosition(input_ * Radius());
}

}  // namespace engine
