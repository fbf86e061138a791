/*
 * Computes rectangles from anchors, pivot and size, and converts points between screen, world and
 * rectangle space. Nothing derived is cached: rect() asks the parent for its rectangle, and so on
 * up the chain. What is stored is the local position, so each layout setter goes through
 * ChangeLayout, which records anchored positions, applies the change and then writes local
 * positions that restore them.
 */
#include "engine/ui/RectTransform.h"

#include "engine/render/Camera.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"

#include <cmath>
#include <utility>
#include <vector>

namespace engine {

NG_REGISTER(RectTransform)

namespace {

Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

// Stops at a child that is not a RectTransform: rectangles below it see an empty parent rectangle,
// so their layout does not depend on the sizes above.
void CollectRects(RectTransform& rect, std::vector<std::pair<RectTransform*, Vector2>>& out) {
  out.emplace_back(&rect, rect.anchoredPosition());
  for (Transform* child : rect.children())
    if (auto* childRect = dynamic_cast<RectTransform*>(child)) CollectRects(*childRect, out);
}

}  // namespace

RectTransform& EnsureRectTransform(SceneObject& object) {
  if (auto* rect = dynamic_cast<RectTransform*>(&object.transform())) return *rect;
  return object.AddComponent<RectTransform>();
}

Rect RectTransform::ParentRect() const {
  if (auto* parentRect = dynamic_cast<const RectTransform*>(parent())) return parentRect->rect();
  return {};
}

Rect RectTransform::rect() const {
  Rect parentRect = ParentRect();
  // With a parent 800 wide, anchors at 0 and 1, a size delta of -20 and a pivot of 0.5, the width
  // is 780 and x is -390.
  Vector2 size = Mul(anchorMax_ - anchorMin_, parentRect.size()) + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
  Rect parentRect = ParentRect();
  Vector2 boxMin = parentRect.min() + Mul(anchorMin_, parentRect.size());
  Vector2 boxMax = parentRect.min() + Mul(anchorMax_, parentRect.size());
  // The pivot picks the point inside the anchor box: for a parent spanning -400 to 400 and anchors
  // 0.25 and 0.75, the box spans -200 to 200, and a pivot of 0 gives -200.
  return boxMin + Mul(boxMax - boxMin, pivot_);
}

Vector2 RectTransform::anchoredPosition() const {
  Vector3 local = localPosition();
  return Vector2{local.x, local.y} - AnchorReference();
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
  Vector2 p = AnchorReference() + v;
  SetLocalPosition({p.x, p.y, localPosition().z});
}

template <class F>
void RectTransform::ChangeLayout(F change) {
  // The anchored positions are what a layout keeps; local positions follow the new rectangles.
  // One list is kept for the main thread's layouts, so a bar resized on every hit allocates
  // nothing; a layout changed from inside another takes a list of its own.
  static std::vector<std::pair<RectTransform*, Vector2>> shared;
  static bool sharedInUse = false;
  std::vector<std::pair<RectTransform*, Vector2>> own;
  // Only the outermost call takes the shared list and releases it at the end; a nested call must
  // not clear the list that the outer loop still needs.
  const bool useShared = !sharedInUse;
  auto& kept = useShared ? shared : own;
  sharedInUse = true;
  kept.clear();
  // Must run before the change, because anchoredPosition() is derived from the current anchors,
  // pivot and sizes.
  CollectRects(*this, kept);
  change();
  for (auto& [rect, anchored] : kept) rect->SetAnchoredPosition(anchored);
  if (useShared) sharedInUse = false;
}

void RectTransform::SetAnchorMin(Vector2 v) {
  if (v == anchorMin_) return;  // set every frame to what it is: nothing to lay out
  ChangeLayout([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vector2 v) {
  if (v == anchorMax_) return;
  ChangeLayout([&] { anchorMax_ = v; });
}
void RectTransform::SetPivot(Vector2 v) {
  if (v == pivot_) return;
  ChangeLayout([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(Vector2 v) {
  if (v == sizeDelta_) return;
  ChangeLayout([&] { sizeDelta_ = v; });
}
void RectTransform::SetSizeWithCurrentAnchors(Vector2 size) {
  // Inverts the size formula of rect(): with 800 from the anchors and a wanted width of 300, the
  // size delta becomes -500.
  Vector2 fromAnchors = Mul(anchorMax_ - anchorMin_, ParentRect().size());
  SetSizeDelta(size - fromAnchors);
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  Rect r = rect();
  return {TransformPoint({r.x, r.y, 0}), TransformPoint({r.x, r.y + r.height, 0}),
          TransformPoint({r.x + r.width, r.y + r.height, 0}), TransformPoint({r.x + r.width, r.y, 0})};
}

namespace RectTransformUtility {

bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                        Vector3& worldPoint) {
  worldPoint = Vector3::zero();
  Vector3 origin{screenPoint.x, screenPoint.y, 0};
  Vector3 direction = Vector3::forward();
  if (camera) {
    origin = camera->transform().position();
    direction = camera->ScreenPointToRayDirection(screenPoint);
  }
  Vector3 normal = rect.rotation() * Vector3::back();
  float facing = Vector3::Dot(normal, direction);
  // The ray runs nearly parallel to the plane, and dividing by this value would give a huge or
  // undefined distance.
  if (std::fabs(facing) < 1e-6f) return false;
  float along = Vector3::Dot(normal, rect.position() - origin) / facing;
  // A plane behind the camera cannot be hit. Without a camera the ray starts at z = 0 merely as a
  // reference, so elements at negative z still count.
  if (camera && along < 0) return false;
  worldPoint = origin + direction * along;
  return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                        Vector2& localPoint) {
  localPoint = Vector2::zero();
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
  Vector3 local = rect.InverseTransformPoint(world);
  localPoint = {local.x, local.y};
  return true;
}

Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
  if (!camera) return {worldPoint.x, worldPoint.y};
  Vector3 screen = camera->WorldToScreenPoint(worldPoint);
  return {screen.x, screen.y};
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  // Testing in local space lets rotated and scaled elements work with the same axis-aligned
  // rectangle.
  return rect.rect().Contains(local);
}

}  // namespace RectTransformUtility

}  // namespace engine
