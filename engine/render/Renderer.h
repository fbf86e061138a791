#pragma once

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace engine {

class Transform;

/// Something the window draws with a material; the material can be swapped at run time.
/// Live renderers are listed in their scene's RenderSystem, so drawing never searches the scene.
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

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  std::shared_ptr<Material> material_;
};

/// Saved as numbers: keep the order.
enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder, Cone, Dome };
constexpr int kPrimitiveShapeCount = 6;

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
  /// Box: edge lengths; sphere: diameters; capsule, cylinder, cone and dome: diameter in x and z,
  /// height in y (a dome is the upper half of a sphere standing on its cut).
  Vector3 size = Vector3::one();
};

/// One piece of a character model, carried by one bone.
struct SkinPart {
  /// Index into the skin's bones.
  int bone = 0;
  PrimitiveShape shape = PrimitiveShape::Box;
  /// The part's pivot in the bone's space, and its turn there.
  Vector3 position;
  Quaternion rotation;
  /// The shape's centre in the part's own space (off the pivot for a limb that swings from its top).
  Vector3 center;
  Vector3 size = Vector3::one();
  Color color = Color::white();
  /// Multiplied by the skin material's colour: the side's colour lands on these parts.
  bool tinted = false;
  /// Degrees the part swings to and fro about its own x axis while the skin swings (legs at a gallop).
  float swing = 0;
  /// Degrees of the swing cycle by which this part leads.
  float swingPhase = 0;
  /// Another bone (index) this part stretches to, from its pivot to `reachPoint` in that bone's
  /// space (an arm to the weapon's grip, a horse's body from chest to hip); -1 for none. The part
  /// is then `size.x` by `size.z` across and as long as the gap.
  int reach = -1;
  Vector3 reachPoint;
  /// The longest a reaching part grows (model units; 0: no limit). Bodies held apart only by their
  /// drives can drift far apart for a moment; past this the part points at its target instead of
  /// stretching into a plank.
  float longest = 0;
  /// Turns with its bone even when the skin has a heading (a hand on a swinging weapon).
  bool ownTurn = false;

  /// From the pivot towards `end`, at most `longest` (times the skin's scale) long.
  Vector3 ReachSpan(Vector3 pivot, Vector3 end, float scale) const {
    Vector3 gap = end - pivot;
    const float length = gap.magnitude();
    if (longest > 0 && length > longest * scale) gap = gap * (longest * scale / length);
    return gap;
  }

  template <class V>
  void Fields(V& v) {
    v("bone", bone);
    v("shape", shape);
    v("position", position);
    v("rotation", rotation);
    v("center", center);
    v("size", size);
    v("color", color);
    v("tinted", tinted);
    v("swing", swing);
    v("swingPhase", swingPhase);
    v("reach", reach);
    v("reachPoint", reachPoint);
    v("longest", longest);
    v("ownTurn", ownTurn);
  }
};

/// A character model: primitive parts placed on the bones of a skin.
class SkinModel : public Asset {
  NG_OBJECT(SkinModel, Asset)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("parts", parts);
  }

  std::vector<SkinPart> parts;
};

/// A character's skin. With a model it draws the model's parts on the bones; without one it
/// stands in for a skinned mesh with a limb between each bone and its parent, `thickness` wide.
class SkinnedMeshRenderer : public Renderer {
  NG_OBJECT(SkinnedMeshRenderer, Renderer)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("rootBone", rootBone);
    v("bones", bones);
    v("thickness", thickness);
    v("model", model);
    v("shadowRadius", shadowRadius);
    v("headingFrom", headingFrom);
    v("headingTo", headingTo);
    v("scale", scale);
  }

  Ref<Transform> rootBone;
  std::vector<Ref<Transform>> bones;
  float thickness = 0.12f;
  std::shared_ptr<SkinModel> model;
  /// Radius of the soft shadow on the ground under the root bone, world units; 0 casts none.
  float shadowRadius = 0;
  /// Bones whose bodies do not turn (a mount held upright by its physics) take their heading from
  /// the level line from bone `headingFrom` to bone `headingTo`; -1 uses each bone's own turn.
  int headingFrom = -1;
  int headingTo = -1;
  /// Scales the model's parts about their bones (a boss is drawn bigger).
  float scale = 1;

  // RUN TIME PROPERTIES FOLLOW
  /// Where the swinging parts are in their cycle, radians, and how far they swing (0..1).
  float swingCycle = 0;
  float swingAmount = 0;
};

}  // namespace engine
