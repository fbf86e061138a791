#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/input/Joystick.h"
#include "engine/physics/RigidBody.h"
#include "game/combat/FighterBase.h"
#include "game/combat/MountedFighter.h"
#include "game/loop/Level.h"

#include <memory>
#include <vector>

namespace NewGame {

/// The rider the user steers: horse and rider turned together by the mount towards the joystick,
/// galloping in hops on a fixed rhythm with a push along the stick, a whinny when the horse starts
/// running and a swing sound while the stick is circled. Its death fails the level.
class Player : public MountedFighter<FighterBase> {
  NG_OBJECT(Player, MountedFighter<FighterBase>)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("isInvincible", isInvincible);
    v("horseWhinnyAudioSource", horseWhinnyAudioSource);
    v("horseWhinnyClips", horseWhinnyClips);
    v("runThreshold", runThreshold);
    v("whinnyCooldown", whinnyCooldown);
    v("swingAudioSources", swingAudioSources);
    v("swingAudioClip", swingAudioClip);
    v("swingInterval", swingInterval);
    v("swingThingRigidbody", swingThingRigidbody);
    v("swingVelocityThreshold", swingVelocityThreshold);
  }

  bool IsInvincible() const { return isInvincible; }
  void SetInvincible(bool invincible);

  /// Blocked, with a log line, while invincible.
  void TakeDamage(int32_t damage) override;

  void Start() override;
  void Update() override;

  // CONFIGURATION PROPERTIES FOLLOW
  bool isInvincible = false;
  engine::Ref<engine::AudioSource> horseWhinnyAudioSource;
  std::vector<std::shared_ptr<engine::AudioClip>> horseWhinnyClips;
  /// Stick deflection above which the horse counts as running.
  float runThreshold = 0.3f;
  /// Seconds of game time between two whinnies at least.
  float whinnyCooldown = 3;
  std::vector<engine::Ref<engine::AudioSource>> swingAudioSources;
  std::shared_ptr<engine::AudioClip> swingAudioClip;
  /// Seconds of game time between two swing sounds at least.
  float swingInterval = 0.2f;
  /// The swung weapon's body, whose speed is measured; optional.
  engine::Ref<engine::RigidBody> swingThingRigidbody;
  /// Metres per second the weapon needs for a swing sound.
  float swingVelocityThreshold = 2;

 protected:
  /// The rider's death fails the level.
  void AfterDeath() override;

 private:
  void HandleHorseWhinny(engine::Vector2 input);
  void PlayHorseWhinny();
  void HandleSwingSound();
  void PlaySwingSound();
  engine::AudioSource* GetAvailableSwingAudioSource() const;

  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<Level> level;
  engine::Ref<engine::Joystick> joystick;
  bool isRunning = false;
  double lastWhinnyTime = -999;  // game seconds
  double lastSwingTime = -999;   // game seconds
};

}  // namespace NewGame
