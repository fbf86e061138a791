#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/input/Joystick.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Routine.h"
#include "game/anchor/PositionAnchor.h"
#include "game/combat/CavalryBase.h"
#include "game/combat/FighterBase.h"
#include "game/pid/PidControlTargetType.h"
#include "game/pid/PidManager.h"
#include "game/loop/Level.h"

#include <memory>
#include <vector>

namespace NewGame {

/// The rider the user steers: horse and rider turned together by the mount towards the joystick,
/// galloping in hops on a fixed rhythm with a push along the stick, a whinny when the horse starts
/// running and a swing sound while the stick is circled. Its death fails the level.
class Player : public FighterBase {
  NG_OBJECT(Player, FighterBase)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("humanPidManager", humanPidManager);
    v("horsePidManager", horsePidManager);
    v("cavalry", cavalry);
    v("horseJumpTargetTypes", horseJumpTargetTypes);
    v("defaultJumpFrequency", defaultJumpFrequency);
    v("defaultJumpPower", defaultJumpPower);
    v("defaultMovePower", defaultMovePower);
    v("positionAnchor", positionAnchor);
    v("isInvincible", isInvincible);
    v("horseWhinnyAudioSource", horseWhinnyAudioSource);
    v("horseWhinnyClips", horseWhinnyClips);
    v("fixedJoint", fixedJoint);
    v("runThreshold", runThreshold);
    v("whinnyCooldown", whinnyCooldown);
    v("swingAudioSources", swingAudioSources);
    v("swingAudioClip", swingAudioClip);
    v("swingInterval", swingInterval);
    v("swingThingRigidbody", swingThingRigidbody);
    v("swingVelocityThreshold", swingVelocityThreshold);
  }

  NewGame::PositionAnchor* PositionAnchor() const { return positionAnchor.get(); }
  bool IsInvincible() const { return isInvincible; }
  void SetInvincible(bool invincible);

  /// Blocked, with a log line, while invincible.
  void TakeDamage(int32_t damage) override;

  void Start() override;
  void Update() override;

  // CONFIGURATION PROPERTIES FOLLOW
  engine::Ref<PidManager> humanPidManager;
  engine::Ref<PidManager> horsePidManager;
  engine::Ref<CavalryBase> cavalry;
  /// Horse parts of which one, at random, gets an extra half-power jump on every jump tick.
  std::vector<PidControlTargetType> horseJumpTargetTypes;
  /// Seconds of game time between jump ticks.
  float defaultJumpFrequency = 0.5f;
  /// Metres per second of upward speed given to the goals.
  float defaultJumpPower = 3;
  /// Metres per second along the stick given to the goals.
  float defaultMovePower = 5;
  engine::Ref<NewGame::PositionAnchor> positionAnchor;
  bool isInvincible = false;
  engine::Ref<engine::AudioSource> horseWhinnyAudioSource;
  std::vector<std::shared_ptr<engine::AudioClip>> horseWhinnyClips;
  /// Released when the rider dies.
  engine::Ref<engine::FixedJoint> fixedJoint;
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

 private:
  engine::Routine coDead();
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
  engine::RoutineHandle deadRoutine;
  bool deadRoutineStarted = false;
  float timer = 0;  // game seconds towards the next jump tick
};

}  // namespace NewGame
