#pragma once

#include "engine/core/Math.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/scene/Transform.h"  // the skin renderer's bone references need it complete
#include "engine/render/Renderer.h"
#include "engine/scene/Component.h"
#include "game/combat/OwnershipType.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NewGame {

/// Every combatant: its side, its health and the bodies a blow pushes. It counts as dead from the
/// first update at which its health is 0 or less, and then wears its dead material. Abstract: the
/// player's rider and the enemies derive from it.
class FighterBase : public engine::Component {
  NG_OBJECT(FighterBase, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("targetRigidbodies", targetRigidbodies);
    v("deathRigidbodies", deathRigidbodies);
    v("ownership", ownership);
    v("health", health);
    v("deadMaterial", deadMaterial);
    v("skinnedMeshRenderer", skinnedMeshRenderer);
  }

  const std::vector<engine::Ref<engine::RigidBody>>& TargetRigidbodies() const { return targetRigidbodies; }
  const std::vector<engine::Ref<engine::RigidBody>>& DeathRigidbodies() const { return deathRigidbodies; }
  bool IsDead() const { return isDead; }
  int32_t Health() const { return health; }
  /// Blows weapons have landed on this fighter since it was made, the killing one and later ones included.
  int32_t BlowsTaken() const { return blowsTaken; }
  /// Counted by the weapon that lands a blow.
  void CountBlow() { ++blowsTaken; }

  /// Lowers health by `damage` (a negative value heals) and logs the remaining health.
  virtual void TakeDamage(int32_t damage);
  /// Pushes the fighter's bodies along `direction` (any length) with an impulse of `force` newton
  /// seconds each: the target bodies while alive, the death bodies once dead.
  virtual void Hit(engine::Vector3 direction, float force);

  /// Refreshes the dead flag and swaps in the dead material once. Subclasses run it first.
  void Update() override;

  // CONFIGURATION PROPERTIES FOLLOW
  /// Pushed by blows while alive; every entry must be set.
  std::vector<engine::Ref<engine::RigidBody>> targetRigidbodies;
  /// Pushed by blows once dead; every entry must be set.
  std::vector<engine::Ref<engine::RigidBody>> deathRigidbodies;
  NewGame::OwnershipType ownership = NewGame::OwnershipType::Player;
  /// May go negative.
  int32_t health = 100;
  /// Put on the skin when the fighter dies; optional.
  std::shared_ptr<engine::Material> deadMaterial;
  /// The fighter's skin; cleared once the dead material is on it, so the swap happens once.
  engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;

  NewGame::OwnershipType OwnershipType() const { return ownership; }

 protected:
  // RUN TIME PROPERTIES FOLLOW
  bool isDead = false;
  int32_t blowsTaken = 0;
};

}  // namespace NewGame
