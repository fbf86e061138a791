#include "game/camera/HitFeedback.h"

#include "engine/app/Engine.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace NewGame {

NG_REGISTER(HitFeedback)

void HitFeedback::Start() {
  if (cameraControl && !cameraControl->controller()) cameraControl->Initialize();
}

void HitFeedback::Update() {
  if (effectRunning) {
    effectLeft -= time().unscaledDeltaTime;
    if (effectLeft <= 0) EndTimeEffect();
  }
}

// After every update and routine: the last enemy's fall completes the level in the same frame, and
// the level may be destroyed at that frame's end.
void HitFeedback::LateUpdate() { WatchLevel(); }

void HitFeedback::WatchLevel() {
  if (!manager) {
    // Searched for only while no level's enemies are known: once per level.
    EnemyManager* found = scene().FindFirst<EnemyManager>();
    if (!found) return;
    manager = found;
    seenDead.assign(found->enemies.size(), 0);
    for (size_t i = 0; i < found->enemies.size(); ++i)
      seenDead[i] = !found->enemies[i] || found->enemies[i]->IsDead();
    if (cameraControl && cameraControl->controller() && found->level) cameraControl->StartLevel(*found->level);
  }
  const auto& enemies = manager->enemies;
  if (seenDead.size() != enemies.size()) seenDead.resize(enemies.size(), 0);
  const EnemyBase* fallen = nullptr;
  bool anyAlive = false;
  for (size_t i = 0; i < enemies.size(); ++i) {
    const EnemyBase* enemy = enemies[i].get();
    const bool dead = !enemy || enemy->IsDead();
    anyAlive = anyAlive || !dead;
    if (!dead || seenDead[i]) continue;
    seenDead[i] = 1;
    if (enemy) fallen = enemy;
  }
  if (fallen) OnKill(fallen, !anyAlive);
}

void HitFeedback::OnKill(const EnemyBase* fallen, bool last) {
  if (cameraControl && cameraControl->controller() && cameraControl->mainCamera) cameraControl->Shake();
  if (EffectControl* pool = effectControl.get(); pool && fallen && !fallen->TargetRigidbodies().empty())
    if (const engine::RigidBody* body = fallen->TargetRigidbodies().front().get())
      pool->SetWorld(killEffect, body->position());
  if (last)
    PlayTimeEffect(slowMotionTimeScale, slowMotionSeconds);
  else
    PlayTimeEffect(hitStopTimeScale, hitStopSeconds);
}

void HitFeedback::PlayTimeEffect(float timeScale, float realSeconds) {
  if (!effectRunning) scaleBefore = time().timeScale;
  effectRunning = true;
  effectLeft = std::max(0.0f, realSeconds);
  appliedScale = std::max(0.0f, timeScale);
  engine().SetTimeScale(appliedScale);
}

void HitFeedback::EndTimeEffect() {
  if (!effectRunning) return;
  effectRunning = false;
  // Someone else set the clock meanwhile (a pause, a debug key): theirs stands.
  if (time().timeScale == appliedScale) engine().SetTimeScale(scaleBefore);
}

void HitFeedback::OnDisabled() { EndTimeEffect(); }

void HitFeedback::OnPause(bool paused) {
  if (paused) EndTimeEffect();
}

}  // namespace NewGame
