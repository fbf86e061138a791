#include "engine/physics/SimulationHash.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

#include <cmath>

namespace engine {
namespace {

/// FNV-1a over 64-bit words.
class Hasher {
 public:
  void Add(int64_t value) {
    for (int i = 0; i < 8; ++i) {
      hash_ ^= static_cast<uint64_t>(value >> (8 * i)) & 0xff;
      hash_ *= 0x100000001b3ull;
    }
  }
  /// Rounds to a whole number of `step`s; non-finite values and values beyond the
  /// integer range get markers of their own instead of undefined conversions.
  void Add(float value, double step) {
    const double steps = std::round(static_cast<double>(value) / step);
    if (std::isnan(steps)) return Add(INT64_MIN);
    if (steps >= 9.2e18) return Add(INT64_MAX);
    if (steps <= -9.2e18) return Add(INT64_MIN + 1);
    Add(static_cast<int64_t>(steps));
  }
  void Add(Vector3 v, double step) {
    Add(v.x, step);
    Add(v.y, step);
    Add(v.z, step);
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace

uint64_t SimulationHash(const Scene& scene) {
  Hasher hasher;
  const PhysicsWorld* world = scene.FindSystem<PhysicsWorld>();
  if (!world) return hasher.value();
  const auto bodies = world->bodies();
  hasher.Add(static_cast<int64_t>(bodies.size()));
  for (const RigidBody* body : bodies) {
    hasher.Add(body->position(), 1e-4);
    Quaternion q = body->rotation();
    // q and -q are the same rotation.
    if (q.w < 0) q = Quaternion{-q.x, -q.y, -q.z, -q.w};
    hasher.Add(q.x, 1e-5);
    hasher.Add(q.y, 1e-5);
    hasher.Add(q.z, 1e-5);
    hasher.Add(q.w, 1e-5);
    hasher.Add(body->velocity(), 1e-4);
    hasher.Add(body->angularVelocity(), 1e-4);
  }
  return hasher.value();
}

}  // namespace engine
