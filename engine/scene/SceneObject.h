#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Scene;
struct PrefabLink;

/// A named object in a scene with a transform and components.
class SceneObject : public Object {
 public:
  std::string_view TypeName() const override { return "SceneObject"; }
  bool IsType(std::string_view name) const override { return name == "SceneObject" || Object::IsType(name); }
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool destroyPending() const { return destroyPending_; }

  Transform& transform() const { return *transform_; }
  Scene& scene() const { return *scene_; }

  /// Adds a component of type T. A Transform type replaces the object's transform.
  template <class T>
  T& AddComponent() {
    return static_cast<T&>(AddComponent(std::unique_ptr<Component>(new T())));
  }
  Component& AddComponent(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
    return out;
  }
  /// Self first, then each ancestor.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
      if (auto* found = t->object().GetComponent<T>()) return found;
    return nullptr;
  }
  /// Self first, then the descendants in hierarchy order; active objects only unless asked.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(*this, includeInactive, out);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    auto all = GetComponentsInChildren<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// Set when a file placed this object as a nested prefab (engine/scene/PrefabLink.h).
  const PrefabLink* prefabLink() const { return prefabLink_.get(); }
  void SetPrefabLink(PrefabLink link);

  /// "Root/Child/Grandchild".
  std::string HierarchyPath() const;

 private:
  friend class Scene;
  friend class Transform;

  template <class T>
  static void CollectInChildren(const SceneObject& o, bool includeInactive, std::vector<T*>& out) {
    if (!includeInactive && !o.activeInHierarchy_) return;
    for (auto& c : o.components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
    for (Transform* child : o.transform_->children()) CollectInChildren<T>(child->object(), includeInactive, out);
  }
  void UpdateActiveInHierarchy();
  /// Sets activeInHierarchy and the copy each component keeps of it.
  void SetActiveInHierarchy(bool active);

  std::string name_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  Scene* scene_ = nullptr;
  uint32_t sceneIndex_ = 0;  // its entry in the scene's list, so taking it out needs no search
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<const PrefabLink> prefabLink_;  // shared by copies: it never changes
};

}  // namespace engine
