#pragma once

#include "engine/data/JsonFwd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Resources;
class Scene;
class SceneObject;
class Transform;

/// Builds the objects of a scene or prefab file into `scene` (under `parent` when given)
/// and returns the new roots. Nested prefab entries are loaded through `resources`.
/// Unknown component types, ill-typed values and fields are warned about with `where` and skipped.
/// A file whose structure is wrong (an entry, name, type or list of the wrong kind, a prefab that
/// contains itself, objects nested too deep) is refused whole: one error line naming the file,
/// the object path and the field, nothing built, and no value returned.
std::optional<std::vector<SceneObject*>> TryLoadObjects(Scene& scene, const Json& file, Resources* resources,
                                                        const std::string& where, Transform* parent = nullptr);
/// TryLoadObjects, with no roots for a refused file.
std::vector<SceneObject*> LoadObjects(Scene& scene, const Json& file, Resources* resources, const std::string& where,
                                      Transform* parent = nullptr);

/// The file text of these roots; `type` is "Scene" or "Prefab". Objects placed from a
/// nested prefab are written back as their prefab entries.
Json SaveObjects(const std::vector<SceneObject*>& roots, const std::string& type);

/// Reads a prefab or scene file from disk into `scene`; false (with an error line) when it cannot.
bool LoadObjectsFromFile(Scene& scene, const std::filesystem::path& file, Resources* resources);
/// Writes the roots of `scene` back to a file, safely. Throws on failure.
void SaveObjectsToFile(const Scene& scene, const std::filesystem::path& file, const std::string& type);

}  // namespace engine
