#include "engine/scene/SceneFile.h"

#include "engine/core/FileIO.h"
#include "engine/core/ObjectLayers.h"
#include "engine/core/Log.h"
#include "engine/data/Fields.h"
#include "engine/data/Json.h"
#include "engine/scene/Prefab.h"
#include "engine/data/Resources.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/PrefabLink.h"
#include "engine/scene/Scene.h"

#include <set>

namespace engine {
namespace {

/// Splits "Rider/Body#PidManager:1" into the object path, the type name and the index.
struct RefPathParts {
  std::string objectPath;
  std::string typeName;
  int index = 0;
};

RefPathParts SplitRefPath(const std::string& path) {
  RefPathParts parts;
  auto hash = path.find('#');
  parts.objectPath = path.substr(0, hash);
  if (hash != std::string::npos) {
    std::string type = path.substr(hash + 1);
    auto colon = type.find(':');
    if (colon != std::string::npos) {
      parts.index = std::atoi(type.c_str() + colon + 1);
      type = type.substr(0, colon);
    }
    parts.typeName = type;
  }
  return parts;
}

SceneObject* FindUnder(const std::vector<SceneObject*>& roots, const std::string& path) {
  auto slash = path.find('/');
  std::string rootName = path.substr(0, slash);
  for (SceneObject* root : roots) {
    if (root->name() != rootName) continue;
    if (slash == std::string::npos) return root;
    Transform* found = root->transform().Find(std::string_view(path).substr(slash + 1));
    return found ? &found->object() : nullptr;
  }
  return nullptr;
}

Object* PickComponent(SceneObject& object, const RefPathParts& parts, const std::function<bool(Object*)>& accepts) {
  if (parts.typeName.empty()) {
    if (accepts(&object)) return &object;
    for (auto& c : object.components())
      if (accepts(c.get())) return c.get();
    return nullptr;
  }
  int seen = 0;
  for (auto& c : object.components())
    if (c->IsType(parts.typeName) && accepts(c.get()) && seen++ == parts.index) return c.get();
  return nullptr;
}

class FileReader : public ReadContext {
 public:
  FileReader(Scene& scene, Resources* resources, std::string file) : scene_(scene), resources_(resources), file_(file) {
    where = file_;
  }

  Object* ResolveRef(const std::string& path, const std::function<bool(Object*)>& accepts) override {
    RefPathParts parts = SplitRefPath(path);
    SceneObject* object = FindUnder(roots, parts.objectPath);
    Object* found = object ? PickComponent(*object, parts, accepts) : nullptr;
    if (!found) Log::Warning(fmt::format("{}: reference \"{}\" names nothing of the right type", where, path));
    return found;
  }

  std::shared_ptr<Asset> LoadAsset(const std::string& path) override {
    if (!resources_) return nullptr;
    auto asset = resources_->LoadAsset(path);
    if (!asset) Log::Warning(fmt::format("{}: asset \"{}\" is missing", where, path));
    return asset;
  }

  SceneObject& Build(const Json& entry, Transform* parent) {
    if (entry.contains("prefab")) return BuildPrefabEntry(entry, parent);
    SceneObject& object = scene_.CreateObject(entry.value("name", std::string("Object")), parent);
    ReadObjectHeader(object, entry);
    if (auto it = entry.find("components"); it != entry.end() && it->is_array()) {
      for (const Json& c : *it) {
        std::string type = c.is_object() ? c.value("type", std::string()) : std::string();
        auto created = TypeRegistry::Create(type);
        auto* component = dynamic_cast<Component*>(created.get());
        if (!component) {
          Log::Warning(fmt::format("{}: object \"{}\" names unknown component type \"{}\"; it is left out", file_,
                                   object.name(), type));
          continue;
        }
        if (dynamic_cast<Transform*>(component) &&
            (type == "Transform" || object.transform().TypeName() != "Transform")) {
          // The pose lives in the object's header; only one specialised transform can take over.
          Log::Warning(fmt::format("{}: object \"{}\" names a second transform (\"{}\"); it is left out", file_,
                                   object.name(), type));
          continue;
        }
        created.release();
        Component& added = object.AddComponent(std::unique_ptr<Component>(component));
        pendingFields_.push_back({&added, &c});
      }
    }
    if (auto it = entry.find("children"); it != entry.end() && it->is_array())
      for (const Json& child : *it) Build(child, &object.transform());
    return object;
  }

  void ReadAllFields() {
    for (auto& [component, json] : pendingFields_) {
      where = file_ + ": " + component->object().HierarchyPath() + "#" + std::string(component->TypeName());
      JsonFieldReader reader(*json, *this);
      component->VisitFields(reader);
    }
    for (auto& [instance, overrides] : pendingOverrides_) ApplyOverrides(*instance, *overrides);
    where = file_;
  }

  std::vector<SceneObject*> roots;

 private:
  void ReadObjectHeader(SceneObject& object, const Json& entry) {
    where = file_ + ": " + object.HierarchyPath();
    ReadInto(entry, "position", object.transform(), &Transform::SetLocalPosition);
    ReadInto(entry, "rotation", object.transform(), &Transform::SetLocalRotation);
    ReadInto(entry, "scale", object.transform(), &Transform::SetLocalScale);
    if (auto it = entry.find("layer"); it != entry.end()) {
      int layer = it->is_string() ? Layers::NameToLayer(it->get<std::string>())
                                  : (it->is_number_integer() ? it->get<int>() : -1);
      if (layer < 0 || layer >= Layers::Count)
        Log::Warning(fmt::format("{}: unknown layer {}; Default is used", where, it->dump()));
      else
        object.SetLayer(layer);
    }
    if (auto it = entry.find("active"); it != entry.end() && it->is_boolean()) object.SetActive(it->get<bool>());
  }

  template <class T>
  void ReadInto(const Json& entry, const char* key, Transform& transform, void (Transform::*set)(T)) {
    auto it = entry.find(key);
    if (it == entry.end()) return;
    T value{};
    if constexpr (std::is_same_v<T, Vector3>)
      if (std::string(key) == "scale") value = Vector3::one();
    try {
      OpsFor<T>().read(&value, *it, *this);
      (transform.*set)(value);
    } catch (const std::exception& error) {
      Log::Warning(fmt::format("{}: \"{}\": {}; the default is kept", where, key, error.what()));
    }
  }

  SceneObject& BuildPrefabEntry(const Json& entry, Transform* parent) {
    std::string path = entry["prefab"].is_string() ? entry["prefab"].get<std::string>() : std::string();
    std::shared_ptr<Prefab> prefab = resources_ ? resources_->Load<Prefab>(path) : nullptr;
    SceneObject* root = prefab ? prefab->root() : nullptr;
    if (!root) {
      Log::Warning(fmt::format("{}: nested prefab \"{}\" is missing; an empty object stands in", file_, path));
      SceneObject& empty = scene_.CreateObject(entry.value("name", path), parent);
      ReadObjectHeader(empty, entry);
      empty.SetPrefabLink(PrefabLink{path, entry.value("overrides", Json::object())});
      return empty;
    }
    SceneObject& instance = scene_.Instantiate(*root, parent);
    if (entry.contains("name") && entry["name"].is_string()) instance.SetName(entry["name"].get<std::string>());
    ReadObjectHeader(instance, entry);
    PrefabLink link{path, Json::object()};
    if (auto it = entry.find("overrides"); it != entry.end() && it->is_object()) {
      link.overrides = *it;
      pendingOverrides_.push_back({&instance, &*it});
    }
    instance.SetPrefabLink(std::move(link));
    return instance;
  }

  void ApplyOverrides(SceneObject& instance, const Json& overrides) {
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      RefPathParts parts = SplitRefPath(it.key());
      SceneObject* target = &instance;
      if (!parts.objectPath.empty()) {
        Transform* t = instance.transform().Find(parts.objectPath);
        target = t ? &t->object() : nullptr;
      }
      Object* component = target ? PickComponent(*target, parts, [](Object* o) {
        return dynamic_cast<Component*>(o) != nullptr;
      }) : nullptr;
      if (!component || parts.typeName.empty()) {
        Log::Warning(fmt::format("{}: override \"{}\" on \"{}\" names no component", file_, it.key(), instance.name()));
        continue;
      }
      where = file_ + ": " + instance.HierarchyPath() + " override " + it.key();
      JsonFieldReader reader(it.value(), *this);
      component->VisitFields(reader);
    }
  }

  Scene& scene_;
  Resources* resources_;
  std::string file_;
  std::vector<std::pair<Component*, const Json*>> pendingFields_;
  std::vector<std::pair<SceneObject*, const Json*>> pendingOverrides_;
};

class FileWriter : public WriteContext {
 public:
  explicit FileWriter(const std::vector<SceneObject*>& roots) : roots_(roots) {}

  std::optional<std::string> RefPath(Object* target) override {
    if (auto* object = dynamic_cast<SceneObject*>(target)) return ObjectPath(*object);
    auto* component = dynamic_cast<Component*>(target);
    if (!component) return std::nullopt;
    auto path = ObjectPath(component->object());
    if (!path) return std::nullopt;
    std::string type(component->TypeName());
    int index = 0;
    for (auto& c : component->object().components()) {
      if (c.get() == component) break;
      if (c->TypeName() == type) ++index;
    }
    std::string result = *path;
    result += '#';
    result += type;
    if (index) result += ':' + std::to_string(index);
    return result;
  }

  Json Write(SceneObject& object) {
    Json entry = Json::object();
    if (object.prefabLink()) {
      entry["prefab"] = object.prefabLink()->path;
      WriteHeader(object, entry);
      entry["overrides"] = object.prefabLink()->overrides;
      return entry;
    }
    WriteHeader(object, entry);
    Json components = Json::array();
    for (auto& c : object.components()) {
      if (c->TypeName() == "Transform" || c->destroyPending()) continue;
      Json fields = Json::object();
      fields["type"] = std::string(c->TypeName());
      JsonFieldWriter writer(fields, *this);
      c->VisitFields(writer);
      components.push_back(std::move(fields));
    }
    entry["components"] = std::move(components);
    Json children = Json::array();
    for (Transform* child : object.transform().children())
      if (!child->object().destroyPending()) children.push_back(Write(child->object()));
    entry["children"] = std::move(children);
    return entry;
  }

 private:
  void WriteHeader(SceneObject& object, Json& entry) {
    PlainContext plain;
    entry["name"] = object.name();
    const std::string& layerName = Layers::LayerToName(object.layer());
    entry["layer"] = layerName.empty() ? Json(object.layer()) : Json(layerName);
    entry["active"] = object.activeSelf();
    Vector3 position = object.transform().localPosition();
    Quaternion rotation = object.transform().localRotation();
    Vector3 scale = object.transform().localScale();
    OpsFor<Vector3>().write(&position, entry["position"], plain);
    OpsFor<Quaternion>().write(&rotation, entry["rotation"], plain);
    OpsFor<Vector3>().write(&scale, entry["scale"], plain);
  }

  std::optional<std::string> ObjectPath(SceneObject& object) {
    Transform* root = object.transform().root();
    for (SceneObject* r : roots_)
      if (&r->transform() == root) return object.HierarchyPath();
    return std::nullopt;
  }

  const std::vector<SceneObject*>& roots_;
};

}  // namespace

std::vector<SceneObject*> LoadObjects(Scene& scene, const Json& file, Resources* resources, const std::string& where,
                                      Transform* parent) {
  FileReader reader(scene, resources, where);
  auto objects = file.find("objects");
  if (!file.is_object() || objects == file.end() || !objects->is_array()) {
    Log::Warning(fmt::format("{}: no \"objects\" list; nothing is loaded", where));
    return {};
  }
  scene.BeginBatch();
  for (const Json& entry : *objects) {
    if (!entry.is_object()) {
      Log::Warning(fmt::format("{}: an object entry is not an object; it is skipped", where));
      continue;
    }
    reader.roots.push_back(&reader.Build(entry, parent));
  }
  reader.ReadAllFields();
  scene.EndBatch();
  return reader.roots;
}

Json SaveObjects(const std::vector<SceneObject*>& roots, const std::string& type) {
  FileWriter writer(roots);
  Json file = Json::object();
  file["type"] = type;
  Json objects = Json::array();
  for (SceneObject* root : roots) objects.push_back(writer.Write(*root));
  file["objects"] = std::move(objects);
  return file;
}

bool LoadObjectsFromFile(Scene& scene, const std::filesystem::path& file, Resources* resources) {
  auto text = ReadFileText(file);
  if (!text) {
    Log::Warning(fmt::format("{} cannot be read", file.string()));
    return false;
  }
  auto json = ParseJson(*text, file.string());
  if (!json) return false;
  LoadObjects(scene, *json, resources, file.string());
  return true;
}

void SaveObjectsToFile(const Scene& scene, const std::filesystem::path& file, const std::string& type) {
  WriteFileAtomic(file, DumpJson(SaveObjects(scene.RootObjects(), type)));
}

}  // namespace engine
