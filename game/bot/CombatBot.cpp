#include "game/bot/CombatBot.h"

#include "engine/app/Engine.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "game/combat/EnemyBase.h"
#include "game/combat/Player.h"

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

void CombatBot::LateUpdate() {
  if (!engine().config().autoplay) return;
  if (!joystick) joystick = scene().FindFirst<engine::Joystick>();
  engine::Joystick* stick = joystick.get();
  if (!stick) return;

  Player* player = scene().FindFirst<Player>();
  if (!player || player->IsDead()) {
    stick->SetValues(0, 0);
    return;
  }
  const engine::Vector3 me =
      player->PositionAnchor() ? player->PositionAnchor()->transform().position() : player->transform().position();

  float nearest = std::numeric_limits<float>::max();
  engine::Vector2 towards;
  for (EnemyBase* enemy : scene().FindAll<EnemyBase>()) {
    if (enemy->IsDead()) continue;
    const engine::Vector3 p = EnemyPosition(*enemy);
    const engine::Vector2 offset{p.x - me.x, p.z - me.z};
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
    const engine::Vector2 direction = towards.normalized();
    stick->SetValues(direction.x, direction.y);
    return;
  }
  circlePhase = std::fmod(circlePhase + circleDegreesPerSecond * time().deltaTime, 360.0f);
  const float radians = circlePhase * engine::Deg2Rad;
  stick->SetValues(std::sin(radians), std::cos(radians));
}

}  // namespace NewGame
