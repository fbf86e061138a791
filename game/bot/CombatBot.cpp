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
#include "game/combat/Enemy_Cavalry.h"
#include "game/combat/MeleeWeaponBase.h"
#include "game/combat/Player.h"
#include "game/loop/Level.h"

#include <algorithm>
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

engine::Vector2 Flat(engine::Vector3 p) { return {p.x, p.z}; }

// A nearer enemy must be this much nearer (metres) to take over, so two about as near do not
// take turns and reset the give-up count.
constexpr float kSwitchMargin = 1.5f;
// Game seconds before an enemy given up is tried again.
constexpr double kRetrySeconds = 10;
// Metres the bot keeps from enemies it has given up while none other is left.
constexpr float kBackOff = 8;
// A circled stick gives no push on a hop: held still this long before one, it no longer counts as circled.
constexpr float kAimSeconds = 0.3f;
// Metres beside an enemy rider's saddle the bot rides for: where its hammer reaches the rider and
// the lance does not reach it.
constexpr float kFlank = 1.6f;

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
  lances.clear();
  if (EnemyManager* manager = enemies.get()) {
    for (const auto& enemy : manager->Enemies()) {
      if (!dynamic_cast<Enemy_Cavalry*>(enemy.get())) continue;
      auto* weapon = enemy->object().GetComponentInChildren<MeleeWeaponBase>();
      engine::RigidBody* point = weapon ? weapon->GetComponent<engine::RigidBody>() : nullptr;
      if (point) lances.push_back({enemy, point});
    }
  }
  if (!root) return;
  const int propLayer = engine::Layers::NameToLayer("Props");
  if (propLayer < 0) return;
  for (engine::Collider* collider : root->GetComponentsInChildren<engine::Collider>()) {
    if (collider->object().layer() != propLayer || collider->isTrigger) continue;
    const engine::Bounds box = collider->bounds();
    obstacles.push_back({{box.center.x, box.center.z}, std::hypot(box.extents.x, box.extents.z)});
  }
}

EnemyBase* CombatBot::ChooseTarget(engine::Vector2 me) {
  EnemyManager* manager = enemies.get();
  if (!manager) return nullptr;
  const double now = time().time;
  std::erase_if(dropped, [&](const Dropped& d) { return d.until <= now || !d.enemy || d.enemy->IsDead(); });
  auto isDropped = [&](const EnemyBase* e) {
    return std::any_of(dropped.begin(), dropped.end(), [&](const Dropped& d) { return d.enemy.get() == e; });
  };
  auto distance = [&](const EnemyBase& e) { return (Flat(EnemyPosition(e)) - me).magnitude(); };

  EnemyBase* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (const auto& enemy : manager->Enemies()) {
    if (!enemy || enemy->IsDead() || isDropped(enemy.get())) continue;
    const float d = distance(*enemy);
    if (d < best) {
      best = d;
      nearest = enemy.get();
    }
  }
  // Only riders come back on their own: with one of them among those given up, go at them again.
  const bool riderDropped = std::any_of(dropped.begin(), dropped.end(), [&](const Dropped& d) {
    return std::any_of(lances.begin(), lances.end(), [&](const Lance& l) { return l.rider.get() == d.enemy.get(); });
  });
  if (!nearest && riderDropped) {
    dropped.clear();
    return ChooseTarget(me);
  }
  if (!nearest) return nullptr;
  EnemyBase* current = target.get();
  const bool keep = current && !current->IsDead() && !isDropped(current) &&
                    distance(*nearest) + kSwitchMargin >= distance(*current);
  if (keep) return current;
  target = nearest;
  targetBlows = nearest->BlowsTaken();
  fruitlessSeconds = 0;
  return nearest;
}

engine::Vector2 CombatBot::Approach(engine::Vector2 me, const EnemyBase& enemy) const {
  const engine::Vector2 centre = Flat(EnemyPosition(enemy));
  for (const Lance& lance : lances) {
    if (lance.rider.get() != &enemy || !lance.point) continue;
    const engine::Vector2 point = Flat(lance.point->position());
    const engine::Vector2 ahead = (point - centre).normalized();
    if (ahead.magnitude() < 0.5f) break;
    const engine::Vector2 right{ahead.y, -ahead.x};
    const engine::Vector2 offset = me - centre;
    const float along = engine::Vector2::Dot(offset, ahead);
    const float aside = engine::Vector2::Dot(offset, right);
    const float side = aside >= 0 ? 1.0f : -1.0f;
    const float reach = (point - centre).magnitude();
    if (along > -0.5f) {
      // In the lane the lance sweeps: straight out sideways, the quickest way out of its reach.
      if (along > 0.5f && std::fabs(aside) < lanceClearance && along < reach + lanceClearance + 2)
        return me + right * (side * 3);
      // Ahead of it but clear of the lane: round wide to its side.
      return centre + right * (side * (kFlank + 1)) - ahead;
    }
    // Beside the saddle, a little behind it: the hammer reaches the rider there and the lance,
    // which turns only slowly, does not.
    return centre + right * (side * kFlank) - ahead * 0.5f;
  }
  return centre;
}

engine::Vector2 CombatBot::Steer(engine::Vector2 me, engine::Vector2 offset) const {
  const float distance = offset.magnitude();
  const engine::Vector2 ahead = offset.normalized();
  engine::Vector2 direction = ahead;
  // Goes round a point on the side the path already passes, harder the nearer it is.
  auto bend = [&](engine::Vector2 centre, float radius, float keepOut) {
    const engine::Vector2 toPoint = centre - me;
    const float along = engine::Vector2::Dot(toPoint, ahead);
    if (along < 0 || along > distance) return;  // behind the rider or beyond the goal
    const engine::Vector2 aside = ahead * along - toPoint;  // from the point to the path
    const float clearance = aside.magnitude() - radius;
    if (clearance > keepOut) return;
    const engine::Vector2 away = aside.magnitude() > 1e-3f ? aside.normalized() : engine::Vector2{-ahead.y, ahead.x};
    const float urgency = (keepOut - clearance) / keepOut * (1 - along / (distance + radius + 1));
    direction = direction + away * (1.5f * urgency);
  };
  for (const Obstacle& o : obstacles) bend(o.centre, o.radius, avoidDistance);
  for (const Lance& lance : lances) {
    if (!lance.rider || lance.rider->IsDead() || !lance.point) continue;
    const engine::Vector2 point = Flat(lance.point->position());
    bend(point, 0, lanceClearance);
    // Already within its reach: back straight out first.
    const engine::Vector2 fromPoint = me - point;
    const float near = fromPoint.magnitude();
    if (near < lanceClearance && near > 1e-3f) direction = direction + fromPoint * (2 * (lanceClearance - near) / (lanceClearance * near));
  }
  return direction.magnitude() > 1e-3f ? direction.normalized() : ahead;
}

void CombatBot::WatchProgress(float distance) {
  EnemyBase* enemy = target.get();
  if (!enemy) return;
  if (enemy->BlowsTaken() > targetBlows) {
    targetBlows = enemy->BlowsTaken();
    fruitlessSeconds = 0;
    return;
  }
  if (distance > circleDistance) return;
  fruitlessSeconds += time().deltaTime;
  if (fruitlessSeconds <= giveUpSeconds) return;
  // Out of the hammer's reach where it stands (pressed into a prop, or under the others): leave it
  // for a while.
  dropped.push_back({target, time().time + kRetrySeconds});
  target = nullptr;
  fruitlessSeconds = 0;
}

void CombatBot::LateUpdate() {
  if (!engine().config().autoplay) return;
  if (!found) FindLevel();
  engine::Joystick* stick = joystick.get();
  if (!stick) return;

  Player* rider = player.get();
  if (!rider || rider->IsDead()) {
    stick->SetValues(0, 0);
    return;
  }
  const engine::Vector3 at =
      rider->PositionAnchor() ? rider->PositionAnchor()->transform().position() : rider->transform().position();
  const engine::Vector2 me{at.x, at.z};

  EnemyBase* enemy = ChooseTarget(me);
  if (!enemy) {
    // Only soldiers given up are left: ride off a little, so that one pinned under the horse or
    // knocked flat gets up and comes on, and try it again when its time is up.
    engine::Vector2 away;
    for (const Dropped& d : dropped) {
      const engine::Vector2 from = me - Flat(EnemyPosition(*d.enemy));
      if (from.magnitude() < kBackOff) away = away + from.normalized() * (kBackOff - from.magnitude());
    }
    const engine::Vector2 direction = away.magnitude() > 1e-3f ? away.normalized() : engine::Vector2{};
    stick->SetValues(direction.x, direction.y);
    return;
  }
  const float distance = (Flat(EnemyPosition(*enemy)) - me).magnitude();
  const engine::Vector2 direction = Steer(me, Approach(me, *enemy) - me);
  WatchProgress(distance);
  if (distance > circleDistance) {
    stick->SetValues(direction.x, direction.y);
    return;
  }
  circlePhase = std::fmod(circlePhase + circleDegreesPerSecond * time().deltaTime, 360.0f);
  // The mount pushes along the stick only on its jump ticks, and not while the stick is circled:
  // just before one, hold the stick the way to go, and the whirl rides on through the enemy.
  if (rider->JumpTimer() + std::max(time().deltaTime, kAimSeconds) > rider->defaultJumpFrequency) {
    stick->SetValues(direction.x, direction.y);
    return;
  }
  const float radians = circlePhase * engine::Deg2Rad;
  stick->SetValues(std::sin(radians), std::cos(radians));
}

}  // namespace NewGame
