#include "game/loop/Extensions.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace NewGame {

std::string GetHierarchyPath(const engine::SceneObject& obj) {
  std::string path = obj.name();
  for (const engine::Transform* t = obj.transform().parent(); t; t = t->parent()) path = t->object().name() + "/" + path;
  // The cut is at the first slash, so one inside the root's own name cuts there.
  size_t slash = path.find('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace NewGame
