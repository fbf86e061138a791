#pragma once

#include "engine/core/Math.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/scene/Scene.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Collider;
class Joint;
class RigidBody;
namespace physics_detail {
struct WorldState;
}

/// The scene's rigid-body world: `scene().System<PhysicsWorld>()`. Stepped once per fixed step by the
/// loop, after every PhysicsUpdate; contact, trigger and joint-break callbacks of the step follow it.
class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  /// Metres per second squared.
  Vector3 gravity() const;

  /// Whether colliders on these two layers may touch.
  bool GetLayerCollision(int layerA, int layerB) const;
  void SetLayerCollision(int layerA, int layerB, bool collide);
  const PhysicsSettings& settings() const { return settings_; }

  /// Runs one step of `stepSeconds` (the loop calls it once per fixed step).
  void FixedStep(float stepSeconds) override;
  /// Physics steps run so far.
  uint64_t stepCount() const { return stepCount_; }
  /// Processor seconds of the stepping thread spent inside Bullet's own step so far, for benchmarks.
  double bulletSeconds() const;

  size_t bodyCount() const;
  /// Every body registered with the world, in creation order (the same in every run).
  std::vector<const RigidBody*> bodies() const;
  size_t jointCount() const;

  /// Engine side of the components: they register while live.
  void Add(RigidBody& body);
  void Remove(RigidBody& body);
  void Add(Collider& collider);
  void Remove(Collider& collider);
  void Add(Joint& joint);
  void Remove(Joint& joint);
  /// Brings pending shape, owner and joint changes into Bullet now.
  void Flush();

 private:
  Scene& scene_;
  PhysicsSettings settings_;
  uint64_t stepCount_ = 0;
  std::unique_ptr<physics_detail::WorldState> state_;
};

}  // namespace engine
