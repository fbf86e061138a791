#pragma once

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace engine {

class Transform;

/// Something the window draws with a material; the material can be swapped at run time.
class Renderer : public Component {
  NG_OBJECT(Renderer, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("material", material_);
  }

  const std::shared_ptr<Material>& material() const { return material_; }
  void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
  /// The colour to draw with: the material's, white without one.
  Color color() const { return material_ ? material_->color : Color::white(); }

 private:
  std::shared_ptr<Material> material_;
};

enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder };

/// A primitive shape in the object's local space, centred on `center`.
class MeshRenderer : public Renderer {
  NG_OBJECT(MeshRenderer, Renderer)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("shape", shape);
    v("center", center);
    v("size", size);
  }

  PrimitiveShape shape = PrimitiveShape::Box;
  Vector3 center;
  /// Box: edge lengths; sphere: diameter in x; capsule and cylinder: diameter in x, height in y.
  Vector3 size = Vector3::one();
};

/// A character's skin. It stands in for a skinned mesh: the window draws a limb between
/// each bone and its parent bone, `thickness` wide.
class SkinnedMeshRenderer : public Renderer {
  NG_OBJECT(SkinnedMeshRenderer, Renderer)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("rootBone", rootBone);
    v("bones", bones);
    v("thickness", thickness);
  }

  Ref<Transform> rootBone;
  std::vector<Ref<Transform>> bones;
  float thickness = 0.12f;
};

}  // namespace engine
