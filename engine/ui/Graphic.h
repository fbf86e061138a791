#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

#include <vector>

namespace engine {

class Camera;
class Canvas;
class RectTransform;

/// One vertex of an interface mesh, in the element's local space.
struct UIVertex {
  Vector3 position;
  Color color;
  Vector2 uv;
};

/// The triangles an interface element draws, rebuilt when the element is marked dirty.
struct UIMesh {
  std::vector<UIVertex> vertices;
  std::vector<int> indices;

  void Clear() {
    vertices.clear();
    indices.clear();
  }
  void AddQuad(const UIVertex& bl, const UIVertex& tl, const UIVertex& tr, const UIVertex& br);
};

/// Base of everything drawn on a canvas. A graphic with `raycastTarget` takes part in
/// the canvas's pointer hit tests over its rectangle, whether it draws anything or not.
class Graphic : public Component {
  NG_OBJECT(Graphic, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("color", color_);
    v("raycastTarget", raycastTarget);
  }

  Color color() const { return color_; }
  void SetColor(Color c);

  RectTransform& rectTransform() const;
  /// The nearest canvas above this element, or null.
  Canvas* canvas() const;

  /// True where the screen point lies on this element's rectangle.
  virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;

  /// The mesh asks to be rebuilt (its shape changed).
  virtual void SetVerticesDirty();
  /// The look asks to be refreshed (colour, sprite).
  virtual void SetMaterialDirty();
  /// Fills the element's mesh; the base draws its rectangle in its colour.
  virtual void OnPopulateMesh(UIMesh& mesh);

  /// Rebuilds the mesh if it is dirty; drawing calls this before it reads `mesh()`.
  void Rebuild();
  const UIMesh& mesh() const { return mesh_; }
  bool verticesDirty() const { return verticesDirty_; }
  bool materialDirty() const { return materialDirty_; }

  bool raycastTarget = true;

 protected:
  void Wake() override;

 private:
  // CONFIGURATION PROPERTIES FOLLOW
  Color color_ = Color::white();

  // RUN TIME PROPERTIES FOLLOW
  UIMesh mesh_;
  Rect builtRect_;
  bool verticesDirty_ = true;
  bool materialDirty_ = true;
};

}  // namespace engine
