#pragma once

#include "engine/core/Math.h"

namespace engine {

class Raycaster;
class SceneObject;

/// One hit of a raycaster under a pointer. Hits of all raycasters are sorted and the
/// first one decides where the pointer's events go.
struct RaycastResult {
  SceneObject* object = nullptr;
  Raycaster* module = nullptr;
  float distance = 0;
  /// Position of the hit in the raycaster's own result list, for a stable sort.
  float index = 0;
  /// Draw order inside its canvas; a deeper graphic lies on top.
  int depth = 0;
  int sortingGroupId = 0;
  int sortingGroupOrder = 0;
  int sortingLayer = 0;
  int sortingOrder = 0;
  Vector3 worldPosition;
  Vector3 worldNormal;
  /// Pixels, y up from the bottom.
  Vector2 screenPosition;
  int displayIndex = 0;

  bool isValid() const { return object != nullptr && module != nullptr; }
};

/// What the event system knows about one pointer while it delivers an event.
struct PointerEventData {
  int pointerId = 0;
  /// Pixels, y up from the bottom of the screen.
  Vector2 position;
  /// Movement since the pointer's previous event, pixels.
  Vector2 delta;
  /// Where the pointer went down, pixels.
  Vector2 pressPosition;
  bool dragging = false;
  /// The object that took the press (a down handler), or null.
  SceneObject* pointerPress = nullptr;
  /// The object that takes the drags of this press, or null.
  SceneObject* pointerDrag = nullptr;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};

/// A press and release on the same object.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

}  // namespace engine
