#include "game/pid/PidManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/AuthoringCommands.h"
#include "engine/data/TypeRegistry.h"

#include <cmath>

namespace NewGame {

NG_REGISTER(PidManager)

namespace {

// Runs on the managers of the chosen object, or on every manager below it when it has none.
const engine::AuthoringCommandRegistrar<> findGoalsAndTargets(
    "Find Goals and Targets",
    "Gives each PID manager on the object (or below it) its goals and targets, paired by type",
    [](engine::SceneObject& target) {
      std::vector<PidManager*> managers = target.GetComponents<PidManager>();
      if (managers.empty()) managers = target.GetComponentsInChildren<PidManager>(true);
      if (managers.empty()) {
        engine::Log::Error("[PidManager] {0}: no PidManager on this object or below it", target.HierarchyPath());
        return false;
      }
      for (PidManager* manager : managers) manager->FindGoalsAndTargets();
      return true;
    });

}  // namespace

void PidManager::FindGoalsAndTargets() {
  if (engine::SceneObject* root = goalsRoot.get()) {
    goals.clear();
    for (PidGoal* goal : root->GetComponentsInChildren<PidGoal>()) goals.emplace_back(goal);
  }
  if (engine::SceneObject* root = pidControlTargetRoot.get()) {
    controlTargets.clear();
    for (PidControlTarget* target : root->GetComponentsInChildren<PidControlTarget>()) controlTargets.emplace_back(target);
  }
  // A target keeps its place in the scan once paired, so with two goals of one type the first
  // target of that type ends up with the later goal and a second target of the type keeps its own.
  for (const engine::Ref<PidGoal>& goal : goals) {
    if (!goal) continue;
    for (const engine::Ref<PidControlTarget>& target : controlTargets) {
      if (target && target->Type() == goal->Type()) {
        target->SetGoal(goal.get());
        break;
      }
    }
  }
}

bool PidManager::TryWholeJump(float power) {
  bool any = false;
  for (const engine::Ref<PidGoal>& goal : goals)
    if (PidGoal* g = goal.get(); g && g->TryJump(power)) any = true;
  return any;
}

bool PidManager::TryMoveAll(engine::Vector3 direction, float power) {
  bool any = false;
  for (const engine::Ref<PidGoal>& goal : goals)
    if (PidGoal* g = goal.get(); g && g->TryMove(direction, power)) any = true;
  return any;
}

PidGoal* PidManager::FirstGoalOfType(PidControlTargetType type) const {
  for (const engine::Ref<PidGoal>& goal : goals)
    if (goal && goal->Type() == type) return goal.get();
  return nullptr;
}

bool PidManager::TryJumpByType(PidControlTargetType type, float power) {
  PidGoal* goal = FirstGoalOfType(type);
  return goal && goal->TryJump(power);
}

void PidManager::ForceJumpByType(PidControlTargetType type, float power) { TryJumpByType(type, power); }

bool PidManager::TryMoveByType(PidControlTargetType type, engine::Vector3 direction, float power) {
  PidGoal* goal = FirstGoalOfType(type);
  return goal && goal->TryMove(direction, power);
}

void PidManager::EnablePidControlTargets(bool enable) {
  for (const engine::Ref<PidControlTarget>& target : controlTargets) target->SetEnabled(enable);
}

void PidManager::RotatePidRigidbodies(engine::Vector2 input) {
  const engine::Transform* pivot = rotationAxisTransform.get();
  if (!pivot || goals.empty()) return;
  if (input.magnitude() < 0.1f) {
    _turn.ease.Release();
    return;
  }

  // Minus on x: pushing towards world +x lowers the heading, which swings the goals towards +x.
  const float step = _turn.Step(std::atan2(-input.x, input.y) * engine::Rad2Deg, rotationLerpSpeed,
                                time().deltaTime, time().fixedTime);
  const float k = std::cos(step);
  const float s = std::sin(step);
  // The pivot is read for each goal: a move of a body outside a physics world moves its object at
  // once, and the pivot may hang below it.
  for (const engine::Ref<PidGoal>& goal : goals)
    if (PidGoal* g = goal.get())
      if (engine::RigidBody* body = g->Rigidbody())
        body->MovePosition(FormationTurn::Turned(body->position(), pivot->position(), k, s));
}

}  // namespace NewGame
