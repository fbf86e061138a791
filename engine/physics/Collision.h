#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace engine {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
  Vector3 point;   // world space
  Vector3 normal;  // world space, pointing from the other collider towards this one
  float separation = 0;  // metres; negative while penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

/// A contact that began this physics step, as one of its two sides sees it.
/// Valid only during the OnCollision call.
struct Collision {
  Collider* collider = nullptr;        // the other collider
  SceneObject* object = nullptr;   // the other collider's object
  RigidBody* rigidbody = nullptr;      // the other collider's body, null when static
  Vector3 relativeVelocity;            // the other side's velocity minus this side's at the contact, m/s, before the step
  std::vector<ContactPoint> contacts;
  /// Change of momentum the solver applied at the contact this step, newton seconds.
  Vector3 impulse;
};

}  // namespace engine
