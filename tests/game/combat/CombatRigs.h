#pragma once

#include "engine/input/Joystick.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Scene.h"
#include "game/anchor/PositionAnchor.h"
#include "game/combat/CavalryBase.h"
#include "game/combat/Player.h"
#include "game/pid/PidGoal.h"
#include "game/pid/PidManager.h"
#include "game/loop/Level.h"

namespace combat_testing {

/// A goal hovering at `position` with a gravity-free body, in its manager's list. Goals are made
/// before the fighters that command them, so that their own per-frame update runs first.
inline NewGame::PidGoal& AddGoal(engine::Scene& scene, NewGame::PidManager& manager, NewGame::PidControlTargetType type,
                                 engine::Vector3 position) {
  auto& object = scene.CreateObject("Goal");
  object.transform().SetPosition(position);
  object.AddComponent<engine::RigidBody>().SetUseGravity(false);
  auto& goal = object.AddComponent<NewGame::PidGoal>();
  goal.type = type;
  manager.goals.emplace_back(&goal);
  return goal;
}

/// Puts a goal back at its start height with no speed, as if it had landed.
inline void Land(NewGame::PidGoal& goal) {
  engine::RigidBody& body = *goal.Rigidbody();
  const engine::Vector3 p = body.position();
  body.SetPosition({p.x, goal.initialPosition.y, p.z});
  body.SetVelocity(engine::Vector3::zero());
  body.SetUseGravity(false);
}

/// A level holding a joystick and the player's rider: one rider goal, one horse goal (a left foot),
/// a mount with no bodies, and an anchor with no bodies (it still watches the stick).
struct RiderRig {
  explicit RiderRig(engine::Scene& scene)
      : stick(scene.CreateObject("Stick").AddComponent<engine::Joystick>()),
        level(scene.CreateObject("Level").AddComponent<NewGame::Level>()),
        human(scene.CreateObject("HumanPid", &level.transform()).AddComponent<NewGame::PidManager>()),
        horse(scene.CreateObject("HorsePid", &level.transform()).AddComponent<NewGame::PidManager>()),
        humanGoal(AddGoal(scene, human, NewGame::PidControlTargetType::Spine, {0, 2, 0})),
        horseGoal(AddGoal(scene, horse, NewGame::PidControlTargetType::LeftFoot, {0, 1, 0})),
        anchor(scene.CreateObject("Anchor", &level.transform()).AddComponent<NewGame::PositionAnchor>()),
        cavalry(scene.CreateObject("Mount", &level.transform()).AddComponent<NewGame::Cavalry>()),
        player(scene.CreateObject("Rider", &level.transform()).AddComponent<NewGame::Player>()) {
    player.humanPidManager = &human;
    player.horsePidManager = &horse;
    player.cavalry = &cavalry;
    player.positionAnchor = &anchor;
    player.horseJumpTargetTypes = {NewGame::PidControlTargetType::LeftFoot};
  }

  engine::Joystick& stick;
  NewGame::Level& level;
  NewGame::PidManager& human;
  NewGame::PidManager& horse;
  NewGame::PidGoal& humanGoal;
  NewGame::PidGoal& horseGoal;
  NewGame::PositionAnchor& anchor;
  NewGame::Cavalry& cavalry;
  NewGame::Player& player;
};

}  // namespace combat_testing
