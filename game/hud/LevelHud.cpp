#include "game/hud/LevelHud.h"

#include "engine/app/Engine.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "game/loop/CoinBank.h"
#include "game/effects/EffectControl.h"
#include "game/ui/UIControl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <fmt/format.h>

namespace NewGame {

NG_REGISTER(LevelHud)
NG_REGISTER(HealthBarPlacer)

void HealthBarPlacer::LateUpdate() {
  if (LevelHud* owner = hud.get()) owner->PlaceOnScreen();
}

void LevelHud::Start() {
  if (coins) {
    coins->Initialize(-1);
    coins->UpdateNumber(CoinBank::Total(engine().preferences()));
  }
}

void LevelHud::LateUpdate() {
  if (!gameManager) return;
  Level* level = gameManager->CurrentLevel();
  if (!level) return;
  if (level != watchedLevel.get()) WatchLevel(*level);

  // Formatted on the stack: these run every frame.
  char line[64];
  if (levelText) {
    auto end = fmt::format_to_n(line, sizeof line, "LEVEL {}", gameManager->PlayData().levelIndex + 1).out;
    levelText->SetText(std::string_view(line, static_cast<size_t>(end - line)));
  }
  if (enemiesText) {
    const int alive = AliveEnemies();
    enemiesText->object().SetActive(alive > 0);
    auto end = fmt::format_to_n(line, sizeof line, "{} {} LEFT", alive, alive == 1 ? "ENEMY" : "ENEMIES").out;
    enemiesText->SetText(std::string_view(line, static_cast<size_t>(end - line)));
  }
  UIControl* ui = gameManager->UIControl();
  const bool complete = ui && ui->levelCompleteAnimation && ui->levelCompleteAnimation->object().activeSelf();
  healthWanted = !complete;
  // The marker also gives way to the failed and paused overlays.
  const bool overlay = complete || (ui && ui->levelFailedAnimation && ui->levelFailedAnimation->object().activeSelf()) ||
                       (ui && ui->pausedLayer && ui->pausedLayer->activeSelf());
  markerWanted = !overlay;
  // Placed here only until the placer made after this level's camera rig takes over.
  if (!placer || placerIsNew) PlaceOnScreen();
  placerIsNew = false;
  if (!paid && complete) PayReward();
}

void LevelHud::WatchLevel(Level& level) {
  watchedLevel = level;
  player = level.object().GetComponentInChildren<Player>();
  enemyManager = level.object().GetComponentInChildren<EnemyManager>();
  maxHealth = player ? std::max(1, static_cast<int>(player->Health())) : 1;
  reward = 0;
  paid = false;
  if (placer) scene().Destroy(placer->object());
  placer = scene().CreateObject("HealthBarPlacer").AddComponent<HealthBarPlacer>();
  placer->hud = this;
  placerIsNew = true;  // its first late update is next frame's
}

namespace {

// A fighter's first body, where it is seen: ragdolls and mounts leave their own object behind.
const engine::RigidBody* FirstBody(const FighterBase& fighter) {
  for (const auto& body : fighter.TargetRigidbodies())
    if (const engine::RigidBody* b = body.get()) return b;
  return nullptr;
}

engine::Vector3 SeenPosition(const FighterBase& fighter) {
  const engine::RigidBody* body = FirstBody(fighter);
  return body ? body->transform().position() : fighter.transform().position();
}

}  // namespace

engine::Vector3 LevelHud::RiderPosition() const {
  const Player* rider = player.get();
  if (!rider) return engine::Vector3::zero();
  // The rider's own body, where the player sees it: the anchor is the goal the horse is pulled
  // towards, which runs a body's length ahead at a gallop; the player's object stays where the level put it.
  if (const engine::RigidBody* body = FirstBody(*rider)) return body->transform().position();
  if (const PositionAnchor* anchor = rider->PositionAnchor()) return anchor->transform().position();
  return rider->transform().position();
}

int LevelHud::AliveEnemies() const {
  if (!enemyManager) return 0;
  int alive = 0;
  for (const auto& enemy : enemyManager->enemies)
    if (enemy && !enemy->IsDead()) ++alive;
  return alive;
}

void LevelHud::ShowHealth(bool wanted) {
  if (!healthBar) return;
  Player* rider = player.get();
  engine::Camera* camera = engine::Camera::main(scene());
  bool visible = wanted && rider && !rider->IsDead() && camera;
  if (visible) {
    engine::Vector3 screen = camera->WorldToScreenPoint(RiderPosition());
    // Raised on the screen as if the rider were seen face on: looking down, a height in the world
    // shrinks on the screen and the bar would sit on the helmet.
    const float tanV = std::tan(camera->fieldOfView() * 0.5f * engine::Deg2Rad);
    if (screen.z > 0) screen.y += healthBarHeight * static_cast<float>(camera->pixelHeight()) / (2 * screen.z * tanV);
    // Shown only with the rider on screen; held below the top bar.
    const engine::Screen& size = engine().screen();
    visible = screen.z > 0 && screen.x >= 0 && screen.x <= size.width && screen.y >= 0 && screen.y <= size.height;
    healthBar->SetPosition({screen.x, std::min(screen.y, 0.84f * size.height), 0});
  }
  healthBar->object().SetActive(visible);
  if (!visible || !healthFill) return;
  const float share = std::clamp(static_cast<float>(rider->Health()) / static_cast<float>(maxHealth), 0.0f, 1.0f);
  healthFill->rectTransform().SetAnchorMax({share, 1});
  healthFill->SetColor(share > 0.5f    ? engine::Color{0.3f, 0.85f, 0.35f, 1}
                       : share > 0.25f ? engine::Color{0.98f, 0.78f, 0.2f, 1}
                                       : engine::Color{0.95f, 0.3f, 0.25f, 1});
}

void LevelHud::ShowEnemyMarker(bool wanted) {
  if (!enemyMarker) return;
  engine::Camera* camera = engine::Camera::main(scene());
  const Player* rider = player.get();
  bool visible = wanted && camera && rider && !rider->IsDead() && enemyManager;
  const engine::Vector3 from = RiderPosition();
  const engine::Vector3 riderOnScreen = visible ? camera->WorldToScreenPoint(from) : engine::Vector3::zero();
  visible = visible && riderOnScreen.z > 0;
  const engine::Screen& size = engine().screen();
  const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
  const EnemyBase* nearest = nullptr;
  float nearestDistance = 0;
  engine::Vector3 target;
  if (visible) {
    for (const auto& ref : enemyManager->enemies) {
      const EnemyBase* enemy = ref.get();
      if (!enemy || enemy->IsDead()) continue;
      const engine::Vector3 at = SeenPosition(*enemy);
      const engine::Vector3 screen = camera->WorldToScreenPoint(at);
      if (screen.z > 0 && screen.x >= 0 && screen.x <= w && screen.y >= 0 && screen.y <= h) continue;
      const float distance = (at - from).sqrMagnitude();
      if (nearest && distance >= nearestDistance) continue;
      nearest = enemy;
      nearestDistance = distance;
      target = at;
    }
    visible = nearest != nullptr;
  }
  if (visible) {
    // Behind the camera a point projects mirrored: take the part of the line from the rider that is
    // still in front; its picture runs the same way on the screen.
    engine::Vector3 toward = camera->WorldToScreenPoint(target);
    if (toward.z <= 0.5f * riderOnScreen.z) {
      const float share = 0.5f * riderOnScreen.z / (riderOnScreen.z - toward.z);
      toward = camera->WorldToScreenPoint(from + (target - from) * share);
    }
    const float left = markerInset * h, right = w - markerInset * h, bottom = markerInset * h,
                top = h - markerTopInset * h;
    const float x0 = std::clamp(riderOnScreen.x, left, right), y0 = std::clamp(riderOnScreen.y, bottom, top);
    float dx = toward.x - riderOnScreen.x, dy = toward.y - riderOnScreen.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-3f) {
      dx = 0;
      dy = -1;
    } else {
      dx /= length;
      dy /= length;
    }
    // Out along that line to the inset edge of the screen.
    float reach = std::numeric_limits<float>::max();
    if (dx > 1e-6f) reach = std::min(reach, (right - x0) / dx);
    if (dx < -1e-6f) reach = std::min(reach, (left - x0) / dx);
    if (dy > 1e-6f) reach = std::min(reach, (top - y0) / dy);
    if (dy < -1e-6f) reach = std::min(reach, (bottom - y0) / dy);
    // A short nudge towards the enemy every half second or so draws the eye.
    const float nudge = 0.008f * h * (0.5f + 0.5f * std::sin(static_cast<float>(engine().time().time) * 9.0f)) - 0.008f * h;
    reach = std::max(0.0f, reach + nudge);
    enemyMarker->SetPosition({x0 + dx * reach, y0 + dy * reach, 0});
    enemyMarker->SetRotation(engine::Quaternion::Euler(0, 0, std::atan2(dy, dx) * engine::Rad2Deg));
  }
  enemyMarker->object().SetActive(visible);
}

void LevelHud::PayReward() {
  paid = true;
  // Harder levels hold more enemies; the list keeps the fallen ones.
  const int enemyCount = enemyManager ? static_cast<int>(enemyManager->enemies.size()) : 0;
  reward = CoinBank::RewardFor(enemyCount);
  const int total = CoinBank::Add(engine().preferences(), reward);
  if (rewardText) rewardText->SetText(fmt::format("+{}", reward));

  const engine::Vector3 from = RiderPosition();
  if (EffectControl* effects = gameManager->EffectControl())
    effects->SetWorld("ConfettiEffect", from + engine::Vector3{0, 2, 0});
  if (!coins) return;
  if (engine::Camera::main(scene()))
    StartRoutine(coins->PlayIncreaseAnimation(total, from));
  else
    coins->UpdateNumberWithScaleAnimation(total);
}

}  // namespace NewGame
