/*
 * Answers geometric questions about colliders straight from their transform and current fields,
 * without asking the physics world. ClosestPoint and bounds both start from Measure, which bakes
 * scale into a centre, a rotation and sizes, so the later work is done in an unscaled frame where
 * distances are world distances. Enabling and disabling hand the collider to the scene's
 * PhysicsWorld and take it back, with live_ deciding whether there is anything to take back.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WorldState.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace engine {

NG_REGISTER(BoxCollider)
NG_REGISTER(SphereCollider)
NG_REGISTER(CapsuleCollider)

namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float MaxOf(Vector3 v) { return std::max({v.x, v.y, v.z}); }
float& Axis(Vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// The shape in world units, around its centre, in the object's rotation frame.
struct WorldShape {
  Vector3 centre;
  Quaternion rotation;
  Collider::Shape shape;
  Vector3 half;      // box half extents
  float radius = 0;  // sphere and capsule
  int direction = 1;
  float halfSegment = 0;  // capsule: half the length of its core line
};

WorldShape Measure(const Collider& c) {
  const Transform& t = c.transform();
  Vector3 scale = Abs(t.lossyScale());
  WorldShape w;
  w.rotation = t.rotation();
  // The offset keeps the sign of the scale while sizes use its absolute value: with center.x 1 and
  // x scale -2 the shape sits 2 units to the negative side, and its size stays positive.
  w.centre = t.position() + w.rotation * Vector3::Scale(t.lossyScale(), c.center);
  w.shape = c.shape();
  Vector3 p = c.shapeParameters();
  switch (w.shape) {
    case Collider::Shape::Box: w.half = Abs(Vector3::Scale(p, scale)) * 0.5f; break;
    case Collider::Shape::Sphere: w.radius = std::fabs(p.x) * MaxOf(scale); break;
    case Collider::Shape::Capsule: {
      w.direction = std::clamp(static_cast<int>(p.z), 0, 2);
      Vector3 across = scale;
      float along = Axis(across, w.direction);
      // Zeroing the long axis leaves only the two cross axes for MaxOf. Radius 0.5 and height 2
      // along y under scale (1, 3, 1) give radius 0.5 and halfSegment 3 - 0.5 = 2.5; a height too
      // short for its caps clamps to 0, a sphere.
      Axis(across, w.direction) = 0;
      w.radius = std::fabs(p.x) * MaxOf(across);
      w.halfSegment = std::max(std::fabs(p.y) * along * 0.5f - w.radius, 0.0f);
      break;
    }
  }
  return w;
}

}  // namespace

bool Bounds::Contains(Vector3 p) const {
  Vector3 lo = min(), hi = max();
  return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

Collider::Collider() = default;
Collider::~Collider() = default;

void Collider::OnEnabled() {
  if (scene().running()) scene().System<PhysicsWorld>().Add(*this);
}

void Collider::OnDisabled() {
  // Tests live_ rather than running(), since a collider enabled while the scene was not running
  // was not added here.
  if (live_) scene().System<PhysicsWorld>().Remove(*this);
}

// Searches upward from the collider's own object. In a running scene an inactive or disabled body
// is passed over and the search goes on to the parents; otherwise such a body still counts.
RigidBody* Collider::attachedRigidbody() const {
  bool running = scene().running();
  for (const Transform* t = &transform(); t; t = t->parent())
    for (auto& c : t->object().components())
      if (auto* body = dynamic_cast<RigidBody*>(c.get()); body && !body->destroyPending())
        if (!running || body->isActiveAndEnabled()) return body;
  return nullptr;
}

Vector3 Collider::ClosestPoint(Vector3 worldPoint) const {
  WorldShape w = Measure(*this);
  Vector3 q = Quaternion::Inverse(w.rotation) * (worldPoint - w.centre);
  Vector3 local = q;
  switch (w.shape) {
    case Shape::Box:
      local = {std::clamp(q.x, -w.half.x, w.half.x), std::clamp(q.y, -w.half.y, w.half.y),
               std::clamp(q.z, -w.half.z, w.half.z)};
      break;
    case Shape::Sphere:
      if (q.magnitude() > w.radius) local = q.normalized() * w.radius;
      break;
    case Shape::Capsule: {
      Vector3 core;
      Axis(core, w.direction) = std::clamp(Axis(q, w.direction), -w.halfSegment, w.halfSegment);
      Vector3 off = q - core;
      // The strict comparison leaves inside points alone and means a zero-length offset is never
      // normalised.
      if (off.magnitude() > w.radius) local = core + off.normalized() * w.radius;
      break;
    }
  }
  return w.centre + w.rotation * local;
}

Bounds Collider::bounds() const {
  WorldShape w = Measure(*this);
  Vector3 extents;
  switch (w.shape) {
    case Shape::Box:
      // Each world axis gets the absolute projections of the three rotated half edges.
      for (int i = 0; i < 3; ++i) {
        Vector3 edge;
        Axis(edge, i) = Axis(w.half, i);
        extents += Abs(w.rotation * edge);
      }
      break;
    case Shape::Sphere: extents = Vector3::one() * w.radius; break;
    case Shape::Capsule: {
      Vector3 core;
      Axis(core, w.direction) = w.halfSegment;
      extents = Abs(w.rotation * core) + Vector3::one() * w.radius;
      break;
    }
  }
  return {w.centre, extents};
}

}  // namespace engine
