/*
 * Turns physics contacts into combat results. A trigger overlap with a ragdoll-layer collider
 * leads to the fighter above it, then to push, damage, blow count, sound and effect; a solid
 * collision gives an impact effect at most. Both paths share the fighter lookup and the comparison
 * of sides, and both end in one spawn helper that prefers a pooled effect to a fresh copy.
 */
#include "game/combat/MeleeWeaponBase.h"

#include "engine/core/ObjectLayers.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "game/combat/FighterBase.h"
#include "game/effects/EffectControl.h"

#include <algorithm>

namespace NewGame {

namespace {

// By name, through the settings in force now: a scene may name its layers differently.
bool OnRagdollLayer(const engine::SceneObject& object) {
  return engine::Layers::LayerToName(object.layer()) == "RagdollPhysics";
}

}  // namespace

void MeleeWeaponBase::OnTrigger(engine::Collider& other) {
  if (!OnRagdollLayer(other.object())) return;
  FighterBase* fighter = FighterOf(other);
  if (!fighter) return;
  engine::Log::Info("fighter name = {0}", fighter->object().name());
  if (ownershipType == fighter->ownership) return;

  // Half the world up vector lifts the push, so a blow throws the fighter rather than sliding it.
  const engine::Vector3 direction =
      (other.transform().position() - transform().position() + engine::Vector3{0, 0.5f, 0}).normalized();
  // For a body part level with the weapon and 1 unit away along x, the direction is (1, 0.5, 0),
  // normalised to about (0.89, 0.45, 0); a `hitForce` of 5 then pushes about 4.5 sideways and 2.2
  // up.
  fighter->Hit(direction, hitForce);
  fighter->TakeDamage(damage);
  // Counted even when an override of `TakeDamage` blocks the damage, as the invincible player's
  // does.
  fighter->CountBlow();
  PlayHitSound();

  const engine::Prefab& effect = engine::Deref(hitRagdollEffectPrefab.get());
  // The trigger callback receives only the collider, without a contact point, so the point on it
  // closest to the weapon's own position is used.
  Spawn(effect, other.ClosestPoint(transform().position()), engine::Quaternion::identity());
}

void MeleeWeaponBase::OnCollision(const engine::Collision& collision) {
  // Objects off the ragdoll layer skip the fighter checks and go straight to the effect conditions
  // below, which a fighter of another side reaches as well.
  if (collision.object && OnRagdollLayer(*collision.object)) {
    FighterBase* fighter = FighterOf(engine::Deref(collision.collider));
    if (!fighter) return;
    if (ownershipType == fighter->ownership) {
      engine::Log::Info("自機との衝突です。無視します。");
      return;
    }
  }
  if (!hitEffectPrefab) return;
  if (collision.relativeVelocity.magnitude() < hitEffectThreshold) return;
  // Calling `front()` on an empty vector is undefined, so a collision without contacts must end
  // here.
  if (collision.contacts.empty()) return;
  const engine::ContactPoint& contact = collision.contacts.front();
  // Turns the effect's up axis onto the surface normal: upright on a level floor, lying sideways
  // on a wall.
  Spawn(*hitEffectPrefab, contact.point, engine::Quaternion::FromToRotation(engine::Vector3::up(), contact.normal));
}

FighterBase* MeleeWeaponBase::FighterOf(engine::Collider& bodyPart) {
  if (auto* fighter = bodyPart.object().GetComponentInParent<FighterBase>()) return fighter;
  // Colliders are remembered by address, so a part that is touched again and again logs its
  // warning once per weapon.
  const bool warned = std::any_of(warnedColliders.begin(), warnedColliders.end(),
                                  [&](const engine::Ref<engine::Collider>& c) { return c.get() == &bodyPart; });
  if (!warned) {
    warnedColliders.emplace_back(&bodyPart);
    engine::Log::Warning("[{0}] {1}: collider on the RagdollPhysics layer has no fighter above it; contact ignored",
                         object().name(), bodyPart.object().HierarchyPath());
  }
  return nullptr;
}

void MeleeWeaponBase::PlayHitSound() {
  engine::AudioSource* source = GetAvailableAudioSource();
  // Always taken, so the clips keep their turn even when every source is missing.
  std::shared_ptr<engine::AudioClip> clip = GetNextHitClip();
  if (!source || !clip) return;
  source->SetClip(std::move(clip));
  source->Play();
}

engine::AudioSource* MeleeWeaponBase::GetAvailableAudioSource() const {
  for (const auto& source : hitSounds)
    if (source && !source->isPlaying()) return source.get();
  // All busy: restart the first one.
  return hitSounds.empty() ? nullptr : hitSounds.front().get();
}

std::shared_ptr<engine::AudioClip> MeleeWeaponBase::GetNextHitClip() {
  if (hitSoundsClips.empty()) return nullptr;
  // Guards the lookup below: if the clip list has become shorter than the index, the turn starts
  // over at the first clip.
  if (currentClipIndex < 0 || currentClipIndex >= static_cast<int32_t>(hitSoundsClips.size())) currentClipIndex = 0;
  std::shared_ptr<engine::AudioClip> clip = hitSoundsClips[static_cast<size_t>(currentClipIndex)];
  // With three clips the index runs 0, 1, 2 and back to 0.
  currentClipIndex = (currentClipIndex + 1) % static_cast<int32_t>(hitSoundsClips.size());
  return clip;
}

void MeleeWeaponBase::Spawn(const engine::Prefab& effect, engine::Vector3 position, engine::Quaternion rotation) {
  const engine::SceneObject& original = engine::Deref(effect.root());
  // From the effect pool when it holds this effect: once the pool has grown, a blow creates nothing.
  if (!effectPool) effectPool = scene().FindFirst<EffectControl>();
  // The pool is asked by the name of the prefab's root object. A null answer falls through to a
  // new copy below.
  if (EffectControl* pool = effectPool.get())
    if (engine::SceneObject* shown = pool->SetWorld(original.name(), position)) {
      shown->transform().SetRotation(rotation);
      return;
    }
  engine::SceneObject& copy = scene().Instantiate(original);
  copy.transform().SetPositionAndRotation(position, rotation);
}

}  // namespace NewGame
