/*
 * Prunes dead fighters from a camera target group. Start finds the group and launches an endless
 * routine that waits, sweeps the members and waits again; without a group, it logs a warning and
 * no routine starts.
 */
#include "game/combat/TargetGroupManager.h"

#include "engine/core/Log.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"
#include "game/combat/FighterBase.h"
#include "game/combat/Player.h"

namespace NewGame {

NG_REGISTER(TargetGroupManager)

void TargetGroupManager::Start() {
  if (!targetGroup) targetGroup = GetComponent<engine::TargetGroup>();
  if (!targetGroup) {
    engine::Log::Warning("[TargetGroupManager] The camera rig's TargetGroup component was not found on the same object");
    return;
  }
  StartRoutine(CheckLoop());
  engine::Log::Info("[TargetGroupManager] Started monitoring dead targets");
}

engine::Routine TargetGroupManager::CheckLoop() {
  for (;;) {
    co_await engine::Seconds(checkInterval);
    CheckAndRemoveDeadTargets();
  }
}

void TargetGroupManager::CheckAndRemoveDeadTargets() {
  engine::TargetGroup* group = targetGroup.get();
  // Checked on every sweep, because the group may be destroyed while the routine keeps running.
  if (!group) return;
  // Backwards, so a removal does not move the members still to be visited.
  for (int i = static_cast<int>(group->members.size()) - 1; i >= 0; --i) {
    engine::Transform* target = group->members[static_cast<size_t>(i)].target.get();
    if (!target) continue;
    const FighterBase* fighter = target->object().GetComponentInParent<FighterBase>();
    // Members without a fighter above them stay in the group. Death is read from the flag that the
    // fighter's own update sets, not from its health.
    if (!fighter || dynamic_cast<const Player*>(fighter) || !fighter->IsDead()) continue;
    // `target` was copied out of the member entry earlier, so the log line can still use it after
    // the removal.
    group->RemoveMember(target);
    engine::Log::Info("[TargetGroupManager] Removed dead target: {0}", target->object().name());
  }
}

}  // namespace NewGame
