#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Component.h"
#include "game/combat/OwnershipType.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Collider;
struct Collision;
}  // namespace engine

namespace NewGame {

class EffectControl;
class FighterBase;

/// A swung weapon. Its trigger entering a body part of a fighter of another side is a blow: the
/// fighter is pushed and damaged, a hit sound plays and a hit effect appears where it landed. A hard
/// solid collision only shows an impact effect. Abstract: the hammer derives from it.
class MeleeWeaponBase : public engine::Component {
  NG_OBJECT(MeleeWeaponBase, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("hitEffectPrefab", hitEffectPrefab);
    v("hitEffectThreshold", hitEffectThreshold);
    v("ownershipType", ownershipType);
    v("damage", damage);
    v("hitForce", hitForce);
    v("hitSounds", hitSounds);
    v("hitSoundsClips", hitSoundsClips);
    v("hitRagdollEffectPrefab", hitRagdollEffectPrefab);
  }

  NewGame::OwnershipType OwnershipType() const { return ownershipType; }
  /// Index of the hit clip the next blow plays.
  int32_t currentClip() const { return currentClipIndex; }

  /// A solid contact: an impact effect when it is hard enough; never damage.
  void OnCollision(const engine::Collision& collision) override;
  /// An overlap with a body part: the blow.
  void OnTrigger(engine::Collider& other) override;

  // CONFIGURATION PROPERTIES FOLLOW
  /// Spawned on hard solid collisions; optional.
  std::shared_ptr<engine::Prefab> hitEffectPrefab;
  /// Metres per second of relative speed a solid collision needs for the impact effect.
  float hitEffectThreshold = 1;
  NewGame::OwnershipType ownershipType = NewGame::OwnershipType::Player;
  int32_t damage = 0;
  /// Newton seconds given to each pushed body of the fighter hit.
  float hitForce = 5;
  std::vector<engine::Ref<engine::AudioSource>> hitSounds;
  /// Played in turn, one per blow.
  std::vector<std::shared_ptr<engine::AudioClip>> hitSoundsClips;
  /// Spawned where a blow lands.
  std::shared_ptr<engine::Prefab> hitRagdollEffectPrefab;

 private:
  void PlayHitSound();
  engine::AudioSource* GetAvailableAudioSource() const;
  std::shared_ptr<engine::AudioClip> GetNextHitClip();
  /// The fighter above a body-part collider; null, with one warning per collider, when there is none.
  FighterBase* FighterOf(engine::Collider& bodyPart);
  void Spawn(const engine::Prefab& effect, engine::Vector3 position, engine::Quaternion rotation);

  // RUN TIME PROPERTIES FOLLOW
  int32_t currentClipIndex = 0;
  std::vector<engine::Ref<engine::Collider>> warnedColliders;
  engine::Ref<EffectControl> effectPool;
};

}  // namespace NewGame
