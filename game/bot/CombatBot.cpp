#include "game/bot/CombatBot.h"

#include "engine/app/Engine.h"
#include "engine/core/ObjectLayers.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/combat/EnemyBase.h"
#include "game/combat/EnemyManager.h"
#include "game/combat/Player.h"
#include "game/loop/Level.h"

#include <cmath>
#include <limits>

namespace NewGame {

NG_REGISTER(CombatBot)

namespace {

/// Where a living fighter stands for the bot: its centre body, else its object.
engine::Vector3 EnemyPosition(const EnemyBase& enemy) {
  if (engine::RigidBody* centre = enemy.centerObjectRigidbody.get()) return centre->position();
  return enemy.transform().position();
}

}  // namespace

void CombatBot::FindLevel() {
  found = true;
  // The level the bot sits in; a bot outside any level plays the whole scene.
  Level* level = GetComponentInParent<Level>();
  engine::SceneObject* root = level ? &level->object() : nullptr;
  joystick = scene().FindFirst<engine::Joystick>();
  player = root ? root->GetComponentInChildren<Player>() : scene().FindFirst<Player>();
  enemies = root ? root->GetComponentInChildren<EnemyManager>() : scene().FindFirst<EnemyManager>();
  obstacles.clear();
  if (!root) return;
  const int propLayer = engine::Layers::NameToLayer("Props");
  if (propLayer < 0) return;
  for (engine::Collider* collider : root->GetComponentsInChildren<engine::Collider>()) {
    if (collider->object().layer() != propLayer || collider->isTrigger) continue;
    const engine::Bounds box = collider->bounds();
    obstacles.push_back({{box.center.x, box.center.z}, std::hypot(box.extents.x, box.extents.z)});
  }
}

engine::Vector2 CombatBot::Steer(engine::Vector2 me, engine::Vector2 offset) const {
  const float distance = offset.magnitude();
  const engine::Vector2 ahead = offset.normalized();
  engine::Vector2 direction = ahead;
  for (const Obstacle& o : obstacles) {
    const engine::Vector2 toProp = o.centre - me;
    const float along = engine::Vector2::Dot(toProp, ahead);
    if (along < 0 || along > distance) continue;  // behind the rider or beyond the enemy
    const engine::Vector2 closest = ahead * along;
    const engine::Vector2 aside = closest - toProp;  // from the prop's centre to the path
    const float clearance = aside.magnitude() - o.radius;
    if (clearance > avoidDistance) continue;
    // Go round on the side the path already passes, harder the nearer the prop is.
    engine::Vector2 away = aside.magnitude() > 1e-3f ? aside.normalized() : engine::Vector2{-ahead.y, ahead.x};
    const float urgency = (avoidDistance - clearance) / avoidDistance * (1 - along / (distance + o.radius + 1));
    direction = direction + away * (1.5f * urgency);
  }
  return direction.normalized();
}

void CombatBot::LateUpdate() {
  if (!engine().config().autoplay) return;
  if (!found) FindLevel();
  engine::Joystick* stick = joystick.get();
  if (!stick) return;

  Player* rider = player.get();
  EnemyManager* manager = enemies.get();
  if (!rider || rider->IsDead() || !manager) {
    stick->SetValues(0, 0);
    return;
  }
  const engine::Vector3 at =
      rider->PositionAnchor() ? rider->PositionAnchor()->transform().position() : rider->transform().position();
  const engine::Vector2 me{at.x, at.z};

  float nearest = std::numeric_limits<float>::max();
  engine::Vector2 towards;
  for (const auto& enemy : manager->Enemies()) {
    if (!enemy || enemy->IsDead()) continue;
    const engine::Vector3 p = EnemyPosition(*enemy);
    const engine::Vector2 offset{p.x - me.x, p.z - me.y};
    if (offset.magnitude() < nearest) {
      nearest = offset.magnitude();
      towards = offset;
    }
  }
  if (nearest == std::numeric_limits<float>::max()) {
    stick->SetValues(0, 0);
    return;
  }
  if (nearest > circleDistance) {
    const engine::Vector2 direction = Steer(me, towards);
    stick->SetValues(direction.x, direction.y);
    return;
  }
  circlePhase = std::fmod(circlePhase + circleDegreesPerSecond * time().deltaTime, 360.0f);
  const float radians = circlePhase * engine::Deg2Rad;
  stick->SetValues(std::sin(radians), std::cos(radians));
}

}  // namespace NewGame
