#include "engine/scene/Prefab.h"

#include "engine/data/Resources.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneFile.h"

namespace engine {

NG_REGISTER(Prefab)

namespace {
// Prefab and scene files hold a hierarchy rather than fields: it loads into the template scene.
const bool kPrefabLoaders = [] {
  auto load = [](const Json& json, const std::filesystem::path& file, Resources& resources) -> std::shared_ptr<Asset> {
    auto prefab = std::make_shared<Prefab>();
    if (!TryLoadObjects(prefab->templateScene(), json, &resources, file.string())) return nullptr;
    return prefab;
  };
  Resources::RegisterJsonLoader("Prefab", load);
  Resources::RegisterJsonLoader("Scene", load);
  return true;
}();
}  // namespace

Prefab::Prefab() : scene_(std::make_unique<Scene>(nullptr, "Prefab", false)) {}
Prefab::~Prefab() = default;

SceneObject* Prefab::root() const {
  // Asked for every pooled effect that is spawned, so no list of roots is built.
  for (auto& object : scene_->objects())
    if (object && !object->transform().parent()) return object.get();
  return nullptr;
}

}  // namespace engine
