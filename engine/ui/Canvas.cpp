/*
 * Keeps the canvas's rectangle matched to the screen, taking the scale factor from an enabled
 * scaler on the same object. Fitting happens on waking, when the scaler applies itself, and each
 * frame through the event system, where an enabled canvas of a running scene is registered.
 */
#include "engine/ui/Canvas.h"

#include "engine/app/Engine.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace engine {

NG_REGISTER(Canvas)

RectTransform& Canvas::rectTransform() const { return EnsureRectTransform(object()); }

Vector2 Canvas::screenSize() const {
  if (!scene().hasEngine()) return {1080, 1920};
  const Screen& screen = engine().screen();
  return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

void Canvas::FitToScreen() {
  Vector2 screen = screenSize();
  if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled())
    scaleFactor_ = scaler->ScaleFactorFor(screen);
  RectTransform& rect = rectTransform();
  Vector3 scale{scaleFactor_, scaleFactor_, 1};
  // A 2160 by 3840 screen at factor 2 gives a size of 1080 by 1920, which the scale brings back to
  // full pixels.
  Vector2 size = screen / scaleFactor_;
  Vector3 centre{screen.x * 0.5f, screen.y * 0.5f, 0};
  // Fitting runs every frame, so an unchanged canvas is left unwritten.
  if (rect.localScale() == scale && rect.sizeDelta() == size && rect.position() == centre) return;
  rect.SetLocalScale(scale);
  rect.SetAnchorMin({0.5f, 0.5f});
  rect.SetAnchorMax({0.5f, 0.5f});
  rect.SetPivot({0.5f, 0.5f});
  rect.SetSizeDelta(size);
  rect.SetPosition(centre);
}

void Canvas::Wake() { FitToScreen(); }

void Canvas::OnEnabled() {
  if (scene().running()) scene().System<EventSystem>().Register(*this);
}

void Canvas::OnDisabled() {
  if (auto* events = scene().FindSystem<EventSystem>()) events->Unregister(*this);
}

void Canvas::OnDestroyed() { OnDisabled(); }

}  // namespace engine
