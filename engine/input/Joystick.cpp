/*
 * Turns presses, drags and held keys into a stick vector of length 1 at most and moves the knob to
 * match. Both kinds of input go through SetValues, while dead zone and snapping apply only on
 * reading, so input_ keeps the unfiltered stick. A pointer press shuts the keyboard out until
 * release, and steeredByKeys_ records that the keys set the current value. A floating stick also
 * places its ring at the press and fades it in Update.
 */
#include "engine/input/Joystick.h"

#include "engine/app/Engine.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

NG_REGISTER(Joystick)

namespace {

constexpr float kSnapThreshold = 0.5f;

// Shortens only longer vectors: (3, 4) has length 5 and becomes (0.6, 0.8), while (0.3, 0.4)
// stays.
Vector2 ClampToUnitCircle(Vector2 v) {
  const float length = v.magnitude();
  return length > 1 ? v / length : v;
}

}  // namespace

float Joystick::Processed(float axis, bool snap) const {
  // Tests the whole stick, not the axis: with a dead zone of 0.2, (0.1, 0.5) still reports 0.1 for
  // x.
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
  if (floating) return std::max(floatingRadius, 0.0f);
  auto* rect = dynamic_cast<const RectTransform*>(&transform());
  if (!rect) return 0;
  const Rect r = rect->rect();
  return std::min(r.width, r.height) * 0.5f;
}

bool Joystick::LocalPoint(const PointerEventData& eventData, Vector2& local) const {
  auto* rect = dynamic_cast<const RectTransform*>(&transform());
  if (!rect) return false;
  const Raycaster* module = eventData.pointerPressRaycast.module;
  const Camera* camera = module ? module->eventCamera() : nullptr;
  return RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, eventData.position, camera, local);
}

void Joystick::OnPointerDown(PointerEventData& eventData) {
  if (floating) {
    Vector2 local;
    if (!LocalPoint(eventData, local)) return;
    auto* rect = dynamic_cast<const RectTransform*>(&transform());
    const Rect area = rect->rect();
    // With area.y -100, height 400 and pressAreaTop 0.5, a press above y 100 is ignored. pressed_
    // stays false, so its drag and release are ignored too.
    if (local.y > area.y + area.height * Clamp01(pressAreaTop)) return;
    pressed_ = true;
    steeredByKeys_ = false;
    ringCentre_ = local;
    if (RectTransform* r = ring.get()) {
      // The ring is placed by its pivot in the stick's local space.
      const Vector3 old = r->localPosition();
      r->SetLocalPosition({local.x, local.y, old.z});
    }
    ShowRing(1);
  } else {
    pressed_ = true;
    steeredByKeys_ = false;
  }
  // Treats the press as a first drag. A floating ring has just been centred on this point, so that
  // stick starts at zero.
  OnDrag(eventData);
}

void Joystick::OnDrag(PointerEventData& eventData) {
  if (floating && !pressed_) return;
  auto* rect = dynamic_cast<const RectTransform*>(&transform());
  const float radius = Radius();
  // Rejects a zero radius before the division below, and NaN as well.
  if (!rect || !(radius > 0)) return;
  Vector2 local;
  if (!LocalPoint(eventData, local)) return;
  const Vector2 centre = floating ? ringCentre_ : rect->rect().center();
  // At radius 150, 75 units to the right give 0.5; 300 give 2, which SetValues clamps to 1.
  const Vector2 offset = (local - centre) / radius;
  SetValues(offset.x, offset.y);
}

void Joystick::OnPointerUp(PointerEventData&) {
  // The release of a press the stick did not take must not wipe a value set by the keys.
  if (floating && !pressed_) return;
  pressed_ = false;
  SetValues(0, 0);
}

void Joystick::MoveHandle() {
  if (RectTransform* knob = handle.get()) knob->SetAnchoredPosition(input_ * Radius());
}

void Joystick::Start() {
  if (!floating) return;
  for (RectTransform* part : {ring.get(), handle.get()}) {
    if (!part) continue;
    // Alphas are recorded before ShowRing(0) overwrites them; the other order would store zeros
    // and keep the ring invisible.
    for (Graphic* graphic : part->object().GetComponents<Graphic>())
      ringAlphas_.emplace_back(Ref<Graphic>(graphic), graphic->color().a);
  }
  ShowRing(0);
}

void Joystick::ShowRing(float visibility) {
  ringVisibility_ = Clamp01(visibility);
  for (auto& [part, alpha] : ringAlphas_) {
    Graphic* graphic = part.get();
    if (!graphic) continue;
    Color c = graphic->color();
    // Scales the recorded alpha, not the current one, so repeated fading does not compound: 0.8 at
    // visibility 0.5 gives 0.4.
    c.a = alpha * ringVisibility_;
    graphic->SetColor(c);
  }
}

Vector2 Joystick::KeyboardDirection() const {
  const Input& in = engine().input();
  Vector2 d;
  auto held = [&](Key letter, Key arrow) {
#if NEWGAME_DEVELOPMENT
    (void)arrow;
    return in.GetKey(letter);
#else
    return in.GetKey(letter) || in.GetKey(arrow);
#endif
  };
  // Opposite keys cancel out. A diagonal gives (1, 1), which SetValues shortens to about 0.71 on
  // each axis.
  if (held(Key::A, Key::LeftArrow)) d.x -= 1;
  if (held(Key::D, Key::RightArrow)) d.x += 1;
  if (held(Key::S, Key::DownArrow)) d.y -= 1;
  if (held(Key::W, Key::UpArrow)) d.y += 1;
  return d;
}

void Joystick::Update() {
  if (!scene().hasEngine()) return;
  if (keyboard && !pressed_) {
    const Vector2 keys = KeyboardDirection();
    if (keys != Vector2::zero()) {
      SetValues(keys.x, keys.y);
      steeredByKeys_ = true;
    } else if (steeredByKeys_) {
      SetValues(0, 0);
      steeredByKeys_ = false;
    }
  }
  // The ring fades out over a quarter of a second of real time, also while the game is paused.
  if (floating && !pressed_ && ringVisibility_ > 0)
    ShowRing(ringVisibility_ - time().unscaledDeltaTime * 4.0f);
}

}  // namespace engine
