/*
 * Keeps a rider's colliders from touching the horses' layer: the authoring command finds the rider
 * component on its target and has it rebuild its collider list and set their masks.
 */
#include "game/combat/CavalryManBase.h"

#include "engine/core/ObjectLayers.h"
#include "engine/core/Log.h"
#include "engine/data/AuthoringCommands.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"

namespace NewGame {

NG_REGISTER(DedazaVaduderMan)

void CavalryManBase::setExcludeCollision() {
  const int layer = engine::Layers::NameToLayer("HorsePhysics");
  if (layer < 0) {
    engine::Log::Error("set exclude collision: {0}: no layer is named HorsePhysics; colliders left as they are",
                       object().HierarchyPath());
    return;
  }
  // Layer 6, say, becomes bit value 64; the check above keeps a negative index out of the shift.
  const uint32_t horseLayer = 1u << layer;
  // Emptied first, so a second run lists no collider twice.
  colliders.clear();
  for (engine::Collider* collider : GetComponentsInChildren<engine::Collider>()) {
    // Replaces the mask, so layers excluded earlier are dropped.
    collider->excludeLayers = horseLayer;
    colliders.emplace_back(collider);
  }
}

namespace {

const engine::AuthoringCommandRegistrar<> setExcludeCollisionCommand(
    "set exclude collision", "Makes the colliders of the rider on the object ignore the horses' layer",
    [](engine::SceneObject& target) {
      auto* man = target.GetComponent<CavalryManBase>();
      if (!man) {
        engine::Log::Error("set exclude collision: {0} has no rider component", target.HierarchyPath());
        return false;
      }
      man->setExcludeCollision();
      return true;
    });

}  // namespace

}  // namespace NewGame
