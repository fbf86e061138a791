#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

#include <cstdint>

namespace engine {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct ColliderState;
struct WorldState;
}

/// World-space axis-aligned box.
struct Bounds {
  Vector3 center;
  Vector3 extents;  // half the size
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  bool Contains(Vector3 point) const;
};

/// A collision shape on a scene object. It belongs to the nearest body at or above its object
/// (a compound shape when there are several) and is static when there is none. Its layer is the
/// object's layer; the world's collision matrix and `excludeLayers` decide what it touches.
/// Fields may be changed at any time; the world picks the change up at the next physics step.
class Collider : public Component {
  NG_OBJECT(Collider, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("isTrigger", isTrigger);
    v("center", center);
    v("excludeLayers", excludeLayers);
  }

  Collider();
  ~Collider() override;

  // CONFIGURATION PROPERTIES FOLLOW
  /// A trigger reports overlaps (OnTrigger) and pushes nothing.
  bool isTrigger = false;
  /// Local space of the collider's object.
  Vector3 center;
  /// Bit n set: never touch colliders on layer n.
  uint32_t excludeLayers = 0;

  /// The body this collider moves with, or null for a static collider.
  RigidBody* attachedRigidbody() const;
  /// The point on this collider nearest to `worldPoint`; the point itself when inside.
  Vector3 ClosestPoint(Vector3 worldPoint) const;
  Bounds bounds() const;

  void OnEnabled() override;
  void OnDisabled() override;

  enum class Shape { Box, Sphere, Capsule };
  virtual Shape shape() const = 0;
  /// Shape size in the object's local units: box full size; sphere (radius, 0, 0);
  /// capsule (radius, height, direction).
  virtual Vector3 shapeParameters() const = 0;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::ColliderState;
  friend struct physics_detail::WorldState;

  // RUN TIME PROPERTIES FOLLOW
  physics_detail::ColliderState* live_ = nullptr;  // owned by the scene's PhysicsWorld while enabled
};

class BoxCollider : public Collider {
  NG_OBJECT(BoxCollider, Collider)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("size", size);
  }
  /// Full edge lengths in the object's local units.
  Vector3 size = Vector3::one();

  Shape shape() const override { return Shape::Box; }
  Vector3 shapeParameters() const override { return size; }
};

class SphereCollider : public Collider {
  NG_OBJECT(SphereCollider, Collider)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("radius", radius);
  }
  float radius = 0.5f;

  Shape shape() const override { return Shape::Sphere; }
  Vector3 shapeParameters() const override { return {radius, 0, 0}; }
};

/// A cylinder with hemispherical ends along one local axis.
class CapsuleCollider : public Collider {
  NG_OBJECT(CapsuleCollider, Collider)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("radius", radius);
    v("height", height);
    v("direction", direction);
  }
  float radius = 0.5f;
  /// End to end, caps included; never less than twice the radius.
  float height = 2;
  /// Axis of the capsule: 0 x, 1 y, 2 z.
  int direction = 1;

  Shape shape() const override { return Shape::Capsule; }
  Vector3 shapeParameters() const override { return {radius, height, static_cast<float>(direction)}; }
};

}  // namespace engine
