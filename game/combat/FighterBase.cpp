/*
 * Turns health into a dead flag and picks the bodies a blow pushes by that flag. Damage does not
 * set it, the next update does, so a push that lands in between still goes to the target bodies.
 */
#include "game/combat/FighterBase.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

namespace NewGame {

void FighterBase::Update() {
  // Recomputed on every update, so healing above 0 clears the flag.
  isDead = health <= 0;
  if (health <= 0 && skinnedMeshRenderer && deadMaterial) {
    skinnedMeshRenderer->SetMaterial(deadMaterial);
    skinnedMeshRenderer = nullptr;
  }
}

void FighterBase::TakeDamage(int32_t damage) {
  health -= damage;
  engine::Log::Info("{0} took {1} damage. Remaining health: {2}", object().name(), damage, health);
}

void FighterBase::Hit(engine::Vector3 direction, float force) {
  const engine::Vector3 push = direction.normalized() * force;
  for (const auto& body : isDead ? deathRigidbodies : targetRigidbodies)
    body->AddForce(push, engine::ForceMode::Impulse);
}

}  // namespace NewGame
