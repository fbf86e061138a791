#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Transform.h"

#include <array>

namespace engine {

class Camera;
class SceneObject;

/// A rectangle in its parent's rectangle, in canvas units (pixels on an unscaled canvas).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vector2 size() const { return {width, height}; }
  bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

/// The transform of an interface element: a rectangle placed by anchors in its parent's rectangle.
/// The local position is the pivot's place in the parent's local space and is what files save as
/// "position"; the anchored position is the pivot's offset from the anchor reference point. A file
/// keeps the sizes it was laid out with (a canvas's too), so its positions mean the same on loading;
/// later size changes keep every anchored position.
class RectTransform : public Transform {
  NG_OBJECT(RectTransform, Transform)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("anchorMin", anchorMin_);
    v("anchorMax", anchorMax_);
    v("pivot", pivot_);
    v("sizeDelta", sizeDelta_);
  }

  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  /// Fraction of the rectangle (0..1 on each axis) that sits at the local position.
  Vector2 pivot() const { return pivot_; }
  /// The size beyond what the anchors give (the whole size when both anchors coincide).
  Vector2 sizeDelta() const { return sizeDelta_; }
  Vector2 anchoredPosition() const;

  /// These keep the anchored positions of this element and of its descendants.
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetPivot(Vector2 v);
  void SetSizeDelta(Vector2 v);
  void SetAnchoredPosition(Vector2 v);
  void SetSizeWithCurrentAnchors(Vector2 size);

  /// The rectangle in this element's own local space (the pivot at the origin).
  Rect rect() const;
  /// Corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetWorldCorners() const;

  /// The rectangle of the parent in its local space; an empty one at the origin for a root element
  /// (a canvas places itself by its position).
  Rect ParentRect() const;

 private:
  template <class F>
  void ChangeLayout(F change);
  Vector2 AnchorReference() const;

  // CONFIGURATION PROPERTIES FOLLOW
  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
};

/// The object's interface rectangle, which replaces its plain transform if it has none yet.
RectTransform& EnsureRectTransform(SceneObject& object);

/// Conversions between screen points (pixels, y up), world points and rectangle points.
/// A null camera means a screen-space canvas, where world space is screen space.
namespace RectTransformUtility {

/// A screen point converted into `rect`'s local space, on its plane. False when the ray misses the plane.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                        Vector2& localPoint);
/// A screen point converted into a world point on `rect`'s plane.
bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                        Vector3& worldPoint);
/// A world point seen by `camera` in screen pixels; with no camera, the point's x and y.
Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera);

}  // namespace RectTransformUtility

}  // namespace engine
