/*
 * Gives interface elements their rectangle, colour and mesh. Setters and layout changes only mark
 * an element dirty; Rebuild later refills the mesh through the virtual OnPopulateMesh and clears
 * both flags. Rectangles come from the object's RectTransform, which Wake and rectTransform()
 * create on demand, and hit tests use that rectangle rather than the mesh.
 */
#include "engine/ui/Graphic.h"

#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

NG_REGISTER(Graphic)

void UIMesh::AddQuad(const UIVertex& bl, const UIVertex& tl, const UIVertex& tr, const UIVertex& br) {
  int first = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), {bl, tl, tr, br});
  // Indices are offset by the vertices already present, so quads can be chained: a second quad
  // gets 4, 5, 6 and 6, 7, 4.
  indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

void Graphic::Wake() { EnsureRectTransform(object()); }

RectTransform& Graphic::rectTransform() const { return EnsureRectTransform(object()); }

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(); }

void Graphic::SetColor(Color c) {
  if (color_ == c) return;
  color_ = c;
  SetVerticesDirty();
}

bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
  return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint, eventCamera);
}

void Graphic::SetVerticesDirty() { verticesDirty_ = true; }
void Graphic::SetMaterialDirty() { materialDirty_ = true; }

void Graphic::OnPopulateMesh(UIMesh& mesh) {
  mesh.Clear();
  Rect r = rectTransform().rect();
  Color c = color_;
  mesh.AddQuad({{r.x, r.y, 0}, c, {0, 0}}, {{r.x, r.y + r.height, 0}, c, {0, 1}},
               {{r.x + r.width, r.y + r.height, 0}, c, {1, 1}}, {{r.x + r.width, r.y, 0}, c, {1, 0}});
}

void Graphic::Rebuild() {
  // A layout change (a resize, new anchors) moves the rectangle without marking the mesh.
  const Rect now = rectTransform().rect();
  if (now.x != builtRect_.x || now.y != builtRect_.y || now.width != builtRect_.width ||
      now.height != builtRect_.height)
    verticesDirty_ = true;
  // Stored on every call, so the next comparison is against the rectangle this mesh was built for.
  builtRect_ = now;
  if (verticesDirty_) OnPopulateMesh(mesh_);
  verticesDirty_ = false;
  materialDirty_ = false;
}

}  // namespace engine
