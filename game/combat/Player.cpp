#include "game/combat/Player.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace NewGame {

NG_REGISTER(Player)

namespace {
constexpr float kRotatingThreshold = 0.1f;
constexpr float kMinimumMoveInput = 0.05f;
}  // namespace

void Player::Start() {
  level = GetComponentInParent<Level>();
  joystick = scene().FindFirst<engine::Joystick>();
}

void Player::SetInvincible(bool invincible) {
  isInvincible = invincible;
  engine::Log::Info("[Player] Invincibility set to: {0}", engine::BoolText(invincible));
}

void Player::TakeDamage(int32_t damage) {
  if (isInvincible) {
    engine::Log::Info("[Player] {0} is invincible! Blocked {1} damage.", object().name(), damage);
    return;
  }
  FighterBase::TakeDamage(damage);
}

void Player::Update() {
  FighterBase::Update();
  if (isDead) {
    UpdateDead();
    return;
  }

  engine::Vector2 input;
  if (cavalry && joystick) {
    input = {joystick->Horizontal(), joystick->Vertical()};
    cavalry->RotatePidRigidbodies(input);
    HandleHorseWhinny(input);
    HandleSwingSound();
  }

  timer += time().deltaTime;
  if (!(timer > defaultJumpFrequency)) return;

  // While the stick is circled the rider stays in the saddle to swing; the horse keeps galloping.
  const bool circling = positionAnchor->IsJoystickRotating(kRotatingThreshold);
  const bool humanJumped = circling ? false : humanPidManager->TryWholeJump(defaultJumpPower);
  const bool horseJumped = horsePidManager->TryWholeJump(defaultJumpPower);
  if (!horseJumpTargetTypes.empty()) {
    const int i = engine().random().Range(static_cast<int>(horseJumpTargetTypes.size()));
    horsePidManager->ForceJumpByType(horseJumpTargetTypes[static_cast<size_t>(i)], defaultJumpPower * 0.5f);
  }
  // A circled stick points wherever the thumb happens to be on the hop, and at about a turn a
  // second that is the same way each time: pushed along it, the horse rode off out of the fight.
  if ((humanJumped || horseJumped) && !circling && input.magnitude() > kMinimumMoveInput) {
    const engine::Vector3 direction{input.x, 0, input.y};
    horsePidManager->TryMoveAll(direction, defaultMovePower);
    humanPidManager->TryMoveAll(direction, defaultMovePower);
  }
  timer = 0;
}

void Player::HandleHorseWhinny(engine::Vector2 input) {
  if (input.magnitude() > runThreshold) {
    if (isRunning) return;
    if (time().time - lastWhinnyTime > whinnyCooldown) PlayHorseWhinny();
    // Also when the cooldown held the whinny back: the next one needs a stop and a new start.
    isRunning = true;
  } else if (isRunning) {
    isRunning = false;
  }
}

void Player::PlayHorseWhinny() {
  engine::AudioSource* source = horseWhinnyAudioSource.get();
  if (!source || horseWhinnyClips.empty()) return;
  const int i = engine().random().Range(static_cast<int>(horseWhinnyClips.size()));
  source->SetClip(horseWhinnyClips[static_cast<size_t>(i)]);
  source->Play();
  lastWhinnyTime = time().time;
}

void Player::HandleSwingSound() {
  // Asked first and every frame: the call also feeds the anchor's circling detector.
  const bool rotating = positionAnchor->IsJoystickRotating(kRotatingThreshold);
  const bool fast = swingThingRigidbody && swingThingRigidbody->velocity().magnitude() >= swingVelocityThreshold;
  if (rotating && fast && time().time - lastSwingTime > swingInterval) {
    PlaySwingSound();
    lastSwingTime = time().time;
  }
}

void Player::PlaySwingSound() {
  engine::AudioSource* source = GetAvailableSwingAudioSource();
  if (!source || !swingAudioClip) return;
  source->SetClip(swingAudioClip);
  source->Play();
}

engine::AudioSource* Player::GetAvailableSwingAudioSource() const {
  for (const auto& source : swingAudioSources)
    if (source && !source->isPlaying()) return source.get();
  return swingAudioSources.empty() ? nullptr : swingAudioSources.front().get();
}

void Player::AfterDeath() { level->ForceFailed(); }

}  // namespace NewGame
