#pragma once

#include <string>

namespace engine {
class SceneObject;
}

namespace NewGame {

/// The object's path below its topmost ancestor ("B/C" for C under B under Root): the path from the
/// root, cut after its first "/". An object without a parent gives its own name.
std::string GetHierarchyPath(const engine::SceneObject& obj);

}  // namespace NewGame
