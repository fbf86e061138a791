/*
 * Turns JSON scene and prefab data into objects of a Scene and back. Loading takes two passes
 * inside one scene batch: Build creates the whole hierarchy and notes where each component's JSON
 * lies, then ReadAllFields fills the fields, so a reference may name an object further down the
 * file and nothing wakes half read. A structural fault throws LoadError and the objects built so
 * far are destroyed, while a bad pose, layer or reference just logs a warning. SplitRefPath reads
 * the reference form that FileWriter::RefPath writes.
 */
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
  // Empty when the path has no '#', which lets PickComponent choose the object itself.
  std::string typeName;
  // Counts from 0 among the matching components of the object; 0 when the path gives none.
  int index = 0;
};

// "Rider/Body#PidManager:1" gives "Rider/Body", "PidManager" and 1. Without a '#' the whole string
// is the object path, since substr takes everything when find returns npos. An index that is not a
// number reads as 0.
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

// Searches the roots of this load alone, so an object of the same name elsewhere in the scene
// cannot answer a reference. The first root with the name decides, even if the rest of the path
// fails under it.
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

// Without a type name the object itself is tried first and then its components in order, so a bare
// object path can also fill a reference to a component.
Object* PickComponent(SceneObject& object, const RefPathParts& parts, const std::function<bool(Object*)>& accepts) {
  if (parts.typeName.empty()) {
    if (accepts(&object)) return &object;
    for (auto& c : object.components())
      if (accepts(c.get())) return c.get();
    return nullptr;
  }
  // seen grows just for components that match the type and are accepted, because && stops early.
  // For index 1 the first match compares 0 with 1 and is passed over, the second compares 1 with 1
  // and is returned.
  int seen = 0;
  for (auto& c : object.components())
    if (c->IsType(parts.typeName) && accepts(c.get()) && seen++ == parts.index) return c.get();
  return nullptr;
}

/// Objects nest no deeper than this, nested prefabs included: walking a hierarchy is recursive.
constexpr int kMaxObjectDepth = 64;

// Null gives 0 and a root gives 1, so entries loaded without a parent are built at level 1 and
// those under a root at level 2.
int Depth(Transform* transform) {
  int depth = 0;
  for (; transform; transform = transform->parent()) ++depth;
  return depth;
}

// Holds the state of one load. SetLoadParent comes first, then Build for each entry with its
// result added to roots, then ReadAllFields; after a throw, DiscardCreated undoes the work. where
// carries the place named in warnings and is moved along as reading proceeds.
class FileReader : public ReadContext {
 public:
  FileReader(Scene& scene, Resources* resources, std::string file) : scene_(scene), resources_(resources), file_(file) {
    where = file_;
  }

  // Needs roots to be complete, which is why it serves the field pass and not Build. A reference
  // that cannot be resolved becomes null with a warning and does not refuse the file.
  Object* ResolveRef(const std::string& path, const std::function<bool(Object*)>& accepts) override {
    RefPathParts parts = SplitRefPath(path);
    SceneObject* object = FindUnder(roots, parts.objectPath);
    Object* found = object ? PickComponent(*object, parts, accepts) : nullptr;
    if (!found) Log::Warning(fmt::format("{}: reference \"{}\" names nothing of the right type", where, path));
    return found;
  }

  std::shared_ptr<Asset> LoadAsset(const std::string& path) override {
    // Without resources every asset reads as null and no warning is logged.
    if (!resources_) return nullptr;
    auto asset = resources_->LoadNested(path);
    if (!asset) Log::Warning(fmt::format("{}: asset \"{}\" is missing", where, path));
    return asset;
  }

  /// Builds one entry at level `depth` of the scene (1 for a root). Structural faults throw LoadError.
  SceneObject& Build(const Json& entry, Transform* parent, int depth) {
    // Checked before anything is created, which also bounds the recursion of this method.
    if (depth > kMaxObjectDepth)
      Refuse(ParentPath(parent), "children", fmt::format("objects nest deeper than {} levels", kMaxObjectDepth));
    if (entry.contains("prefab")) return BuildPrefabEntry(entry, parent, depth);
    SceneObject& object = scene_.CreateObject(ReadName(entry, parent, "Object"), parent);
    // Just the top entries of the load are recorded, as their children are destroyed with them.
    if (!parent || parent == loadParent_) created_.push_back(&object);
    ReadObjectHeader(object, entry);
    const std::string path = object.HierarchyPath();
    if (const Json* components = ListOf(entry, "components", path)) {
      for (size_t i = 0; i < components->size(); ++i) {
        const Json& c = (*components)[i];
        std::string field = fmt::format("components[{}]", i);
        if (!c.is_object()) Refuse(path, field, "expected an object, found " + detail::Excerpt(c));
        auto typeIt = c.find("type");
        if (typeIt == c.end() || !typeIt->is_string())
          Refuse(path, field + ".type", "expected a type name, found " +
                                            (typeIt == c.end() ? std::string("nothing") : detail::Excerpt(*typeIt)));
        const std::string type = typeIt->get<std::string>();
        auto created = TypeRegistry::Create(type);
        auto* component = dynamic_cast<Component*>(created.get());
        // An unknown type costs the component alone; the rest of the object still loads. Whatever
        // was created is freed by its unique_ptr.
        if (!component) {
          Log::Warning(fmt::format("{}: object \"{}\" names unknown component type \"{}\"; it is left out", file_,
                                   object.name(), type));
          continue;
        }
        // Entries of type "Transform" are always turned away. A specialised transform gets through
        // as long as the object still has its plain one, so the first is taken and a second is
        // not.
        if (dynamic_cast<Transform*>(component) &&
            (type == "Transform" || object.transform().TypeName() != "Transform")) {
          // The pose lives in the object's header; only one specialised transform can take over.
          Log::Warning(fmt::format("{}: object \"{}\" names a second transform (\"{}\"); it is left out", file_,
                                   object.name(), type));
          continue;
        }
        // Ownership passes from the Object pointer to a Component pointer to the same instance;
        // without the release both would delete it.
        created.release();
        Component& added = object.AddComponent(std::unique_ptr<Component>(component));
        // Fields wait until the whole file is built, because they may refer to objects that come
        // later.
        pendingFields_.push_back({&added, &c});
      }
    }
    if (const Json* children = ListOf(entry, "children", path)) {
      for (size_t i = 0; i < children->size(); ++i) {
        const Json& child = (*children)[i];
        if (!child.is_object())
          Refuse(path, fmt::format("children[{}]", i), "expected an object, found " + detail::Excerpt(child));
        Build(child, &object.transform(), depth + 1);
      }
    }
    return object;
  }

  /// Removes what was built of a refused file.
  void DiscardCreated() {
    // Runs while the batch is still open, so these components are gone before their queued wakes
    // would run.
    for (SceneObject* object : created_) scene_.DestroyNow(*object);
    created_.clear();
    roots.clear();
  }

  void SetLoadParent(Transform* parent) { loadParent_ = parent; }

  void ReadAllFields() {
    // Each component gets its own place in where, such as "file: Rider/Body#PidManager", so a
    // warning from a nested read names it.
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
    // A missing key leaves the transform alone, so a prefab instance keeps the pose of its prefab
    // unless the entry gives one.
    ReadInto(entry, "position", object.transform(), &Transform::SetLocalPosition);
    ReadInto(entry, "rotation", object.transform(), &Transform::SetLocalRotation);
    ReadInto(entry, "scale", object.transform(), &Transform::SetLocalScale);
    if (auto it = entry.find("layer"); it != entry.end()) {
      // -1 stands for unusable input and leads to the warning below, whether the value has the
      // wrong type or does not fit an int.
      int layer = -1;
      if (it->is_string()) {
        layer = Layers::NameToLayer(it->get<std::string>());
      } else if (it->is_number_integer()) {
        try {
          layer = detail::ReadInteger<int>(*it);
        } catch (const std::exception&) {
          layer = -1;
        }
      }
      if (layer < 0 || layer >= Layers::Count)
        Log::Warning(fmt::format("{}: unknown layer {}; Default is used", where, detail::Excerpt(*it)));
      else
        object.SetLayer(layer);
    }
    if (auto it = entry.find("active"); it != entry.end()) {
      if (it->is_boolean())
        object.SetActive(it->get<bool>());
      else
        Log::Warning(fmt::format("{}: \"active\": expected true or false, found {}; the default is kept", where,
                                 detail::Excerpt(*it)));
    }
  }

  /// The object's name: the entry's "name" when it has one, which must be a string.
  std::string ReadName(const Json& entry, Transform* parent, const std::string& fallback) {
    // A missing name falls back, but a name of the wrong type refuses the file, because references
    // find objects by name.
    auto it = entry.find("name");
    if (it == entry.end()) return fallback;
    if (!it->is_string()) Refuse(ParentPath(parent), "name", "expected a string, found " + detail::Excerpt(*it));
    return it->get<std::string>();
  }

  /// The list at `key`, null when absent; anything but a list refuses the file.
  const Json* ListOf(const Json& entry, const char* key, const std::string& path) {
    // An absent key and a wrong value differ: no "children" means none, while "children": null
    // refuses the file.
    auto it = entry.find(key);
    if (it == entry.end()) return nullptr;
    if (!it->is_array()) Refuse(path, key, "expected a list, found " + detail::Excerpt(*it));
    return &*it;
  }

  // Used for faults found before the entry's own object exists, so it names the parent, as in
  // "Rider/(child)".
  std::string ParentPath(Transform* parent) const {
    return parent ? parent->object().HierarchyPath() + "/(child)" : std::string("(root)");
  }

  [[noreturn]] void Refuse(const std::string& objectPath, const std::string& field, const std::string& what) {
    throw LoadError(fmt::format("{}: {}: \"{}\": {}", file_, objectPath, field, what));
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

  // Reads the prefab path, name, overrides and header of the entry. "components" and "children"
  // beside a "prefab" key are not looked at, since the prefab supplies them.
  SceneObject& BuildPrefabEntry(const Json& entry, Transform* parent, int depth) {
    const Json& named = entry["prefab"];
    if (!named.is_string()) Refuse(ParentPath(parent), "prefab", "expected a prefab path, found " + detail::Excerpt(named));
    std::string path = named.get<std::string>();
    std::string name = ReadName(entry, parent, path);
    auto overridesIt = entry.find("overrides");
    if (overridesIt != entry.end() && !overridesIt->is_object())
      Refuse(ParentPath(parent) + "/" + name, "overrides",
             "expected an object of overrides, found " + detail::Excerpt(*overridesIt));
    std::shared_ptr<Prefab> prefab;
    if (resources_) {
      try {
        auto asset = resources_->LoadNested(path);
        prefab = std::dynamic_pointer_cast<Prefab>(asset);
        // An asset of another kind is reported here and then treated like a missing one below.
        if (asset && !prefab) Log::Warning(fmt::format("{}: \"{}\" is not a prefab", file_, path));
      } catch (const LoadError& error) {
        // An error that already names its place passes through unchanged. Otherwise this entry's
        // place is added, and the reported flag is carried over so that TryLoadObjects does not
        // log the same fault again.
        if (error.located) throw;
        throw LoadError(fmt::format("{}: {}/{}: \"prefab\": {}", file_, ParentPath(parent), name, error.what()), true,
                        error.reported);
      }
    }
    SceneObject* root = prefab ? prefab->root() : nullptr;
    // The instance's root sits at depth, so its deepest object is at depth - 1 + height: an entry
    // at level 63 may hold a prefab of height 2 (62 + 2 = 64), but height 3 gives 65 and is
    // refused.
    if (root && depth - 1 + Height(*root) > kMaxObjectDepth)
      Refuse(ParentPath(parent) + "/" + name, "prefab",
             fmt::format("\"{}\" would nest objects deeper than {} levels", path, kMaxObjectDepth));
    if (!root) {
      Log::Warning(fmt::format("{}: nested prefab \"{}\" is missing; an empty object stands in", file_, path));
      SceneObject& empty = scene_.CreateObject(name, parent);
      if (!parent || parent == loadParent_) created_.push_back(&empty);
      ReadObjectHeader(empty, entry);
      // The link keeps the path and the overrides although nothing was loaded, so saving the scene
      // writes the entry back and does not lose it.
      empty.SetPrefabLink(PrefabLink{path, overridesIt != entry.end() ? *overridesIt : Json::object()});
      return empty;
    }
    SceneObject& instance = scene_.Instantiate(*root, parent);
    if (!parent || parent == loadParent_) created_.push_back(&instance);
    if (entry.contains("name")) instance.SetName(name);
    ReadObjectHeader(instance, entry);
    PrefabLink link{path, Json::object()};
    if (overridesIt != entry.end()) {
      // The link keeps its own copy for saving, while the pending entry points into the file's
      // JSON and is applied in ReadAllFields.
      link.overrides = *overridesIt;
      pendingOverrides_.push_back({&instance, &*overridesIt});
    }
    instance.SetPrefabLink(std::move(link));
    return instance;
  }

  /// Levels of objects from `object` down, counting itself.
  static int Height(SceneObject& object) {
    // An object without children gives 1, and each level above adds one to its tallest child.
    int below = 0;
    for (Transform* child : object.transform().children()) below = std::max(below, Height(child->object()));
    return below + 1;
  }

  // Keys are paths relative to the instance: "Body#PidManager:1" names a component of its child,
  // and "#PidManager" one on the instance itself.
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
      // A key without a type is turned away even if a component was found, because PickComponent
      // would have taken the first one on the object.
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
  // Points into the caller's JSON, which must stay alive and unchanged until ReadAllFields is
  // done; the same holds for pendingOverrides_.
  std::vector<std::pair<Component*, const Json*>> pendingFields_;
  std::vector<std::pair<SceneObject*, const Json*>> pendingOverrides_;
  std::vector<SceneObject*> created_;
  Transform* loadParent_ = nullptr;
};

// Writes the given roots and names references relative to them. The list is held by reference, so
// it must outlive the writer.
class FileWriter : public WriteContext {
 public:
  explicit FileWriter(const std::vector<SceneObject*>& roots) : roots_(roots) {}

  // Gives no path for null or for a target outside the saved roots, since a later load could not
  // find it in the file.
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
      // Counts the earlier components of the same type. The second PidManager on Rider/Body
      // becomes "Rider/Body#PidManager:1"; the first has index 0 and is written without a number,
      // which SplitRefPath reads back as 0.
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
    // A prefab instance is saved as its link and header, with the overrides as the link holds
    // them. Its components and children are not written, because loading takes them from the
    // prefab.
    if (object.prefabLink()) {
      entry["prefab"] = object.prefabLink()->path;
      WriteHeader(object, entry);
      entry["overrides"] = object.prefabLink()->overrides;
      return entry;
    }
    WriteHeader(object, entry);
    Json components = Json::array();
    for (auto& c : object.components()) {
      // The pose of a plain transform is already in the header, and Build would turn such an entry
      // away. A specialised transform is written like any other component.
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
    // A layer without a name is saved as its number; ReadObjectHeader accepts both forms.
    entry["layer"] = layerName.empty() ? Json(object.layer()) : Json(layerName);
    entry["active"] = object.activeSelf();
    Vector3 position = object.transform().localPosition();
    Quaternion rotation = object.transform().localRotation();
    Vector3 scale = object.transform().localScale();
    OpsFor<Vector3>().write(&position, entry["position"], plain);
    OpsFor<Quaternion>().write(&rotation, entry["rotation"], plain);
    OpsFor<Vector3>().write(&scale, entry["scale"], plain);
  }

  // The path counts just when the object's topmost transform belongs to one of the saved roots.
  std::optional<std::string> ObjectPath(SceneObject& object) {
    Transform* root = object.transform().root();
    for (SceneObject* r : roots_)
      if (&r->transform() == root) return object.HierarchyPath();
    return std::nullopt;
  }

  const std::vector<SceneObject*>& roots_;
};

}  // namespace

// Returns nullopt for a refused file, which differs from the empty list of a file without objects.
// With a parent, the entries become its children.
std::optional<std::vector<SceneObject*>> TryLoadObjects(Scene& scene, const Json& file, Resources* resources,
                                                        const std::string& where, Transform* parent) {
  FileReader reader(scene, resources, where);
  reader.SetLoadParent(parent);
  auto objects = file.is_object() ? file.find("objects") : file.end();
  // The tests run in this order because find needs an object and is_array needs an entry that
  // exists.
  if (!file.is_object() || objects == file.end() || !objects->is_array()) {
    Log::Error(fmt::format("{}: \"objects\": expected a list of objects, found {}; the file is refused", where,
                           !file.is_object()               ? detail::Excerpt(file)
                           : objects == file.end()         ? std::string("nothing")
                                                           : detail::Excerpt(*objects)));
    return std::nullopt;
  }
  // Keeps components asleep until their fields are read. Every way out below closes the batch
  // again, as an open one would hold back the scene's wakes for good.
  scene.BeginBatch();
  try {
    for (size_t i = 0; i < objects->size(); ++i) {
      const Json& entry = (*objects)[i];
      if (!entry.is_object())
        throw LoadError(fmt::format("{}: (root): \"objects[{}]\": expected an object, found {}", where, i,
                                    detail::Excerpt(entry)));
      // Starts one level below the parent, so the depth limit counts the objects already above the
      // load.
      reader.roots.push_back(&reader.Build(entry, parent, Depth(parent) + 1));
    }
    // Comes after the loop so that an entry can refer to a root further down the list.
    reader.ReadAllFields();
  } catch (const LoadError& error) {
    reader.DiscardCreated();
    scene.EndBatch();
    // The innermost file of a chain names the fault; the files around it are refused quietly.
    if (!error.reported) Log::Error(std::string(error.what()) + "; the file is refused");
    return std::nullopt;
  } catch (const std::exception& error) {
    reader.DiscardCreated();
    scene.EndBatch();
    Log::Error(fmt::format("{}: {}; the file is refused", where, error.what()));
    return std::nullopt;
  }
  // Queued components wake here, with their fields, references and overrides in place.
  scene.EndBatch();
  return reader.roots;
}

std::vector<SceneObject*> LoadObjects(Scene& scene, const Json& file, Resources* resources, const std::string& where,
                                      Transform* parent) {
  // Folds a refused file into an empty list; call TryLoadObjects where the difference matters.
  return TryLoadObjects(scene, file, resources, where, parent).value_or(std::vector<SceneObject*>{});
}

Json SaveObjects(const std::vector<SceneObject*>& roots, const std::string& type) {
  // The writer gets all roots before the first is written, so an object may refer to one under
  // another root.
  FileWriter writer(roots);
  Json file = Json::object();
  file["type"] = type;
  Json objects = Json::array();
  for (SceneObject* root : roots) objects.push_back(writer.Write(*root));
  file["objects"] = std::move(objects);
  return file;
}

// Returns false for a file that cannot be read, is damaged JSON or is refused. A load that just
// logged warnings still counts as a success.
bool LoadObjectsFromFile(Scene& scene, const std::filesystem::path& file, Resources* resources) {
  std::string reason;
  auto text = ReadFileText(file, &reason);
  if (!text) {
    Log::Error(fmt::format("{} cannot be read ({})", file.string(), reason));
    return false;
  }
  auto json = TryParseJson(*text, kMaxJsonDepth, reason);
  if (!json) {
    Log::Error(fmt::format("{}: damaged JSON ({}); the file is refused", file.string(), reason));
    return false;
  }
  return TryLoadObjects(scene, *json, resources, file.string()).has_value();
}

void SaveObjectsToFile(const Scene& scene, const std::filesystem::path& file, const std::string& type) {
  // The whole text is built before the write begins, so an exception while saving objects leaves
  // the existing file untouched.
  WriteFileAtomic(file, DumpJson(SaveObjects(scene.RootObjects(), type)));
}

}  // namespace engine
