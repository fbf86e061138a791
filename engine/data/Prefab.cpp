/*
 * Gives each prefab a Scene of its own, whose first root object, or null in an empty scene,
 * represents it.
 */
#include "engine/data/Prefab.h"

#include "engine/data/TypeRegistry.h"

namespace engine {

NG_REGISTER(Prefab)

Prefab::Prefab() : scene_(std::make_unique<Scene>(nullptr, "Prefab", false)) {}
Prefab::~Prefab() = default;

SceneObject* Prefab::root() const {
  auto roots = scene_->RootObjects();
  return roots.empty() ? nullptr : roots.front();
}

}  // namespace engine
