/*
 * Keeps two things consistent across an object tree: whether each object is active once its
 * ancestors are counted, and which Transform holds its pose and links. Activity flows from parent
 * to child along the transforms' child lists, and a changed result is copied into the object's
 * components before the scene is told. A new component gets its back-pointers and its place in the
 * list before the scene registers it.
 */
#include "engine/scene/SceneObject.h"

#include "engine/scene/PrefabLink.h"
#include "engine/scene/Scene.h"

namespace engine {

SceneObject::~SceneObject() = default;

void SceneObject::SetPrefabLink(PrefabLink link) { prefabLink_ = std::make_shared<const PrefabLink>(std::move(link)); }

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveInHierarchy();
}

void SceneObject::UpdateActiveInHierarchy() {
  Transform* parent = transform_->parent();
  bool now = activeSelf_ && (!parent || parent->object().activeInHierarchy_);
  if (now != activeInHierarchy_) {
    SetActiveInHierarchy(now);
    if (now)
      scene_->OnActivated(*this);
    else
      scene_->OnDeactivated(*this);
  }
  // Recurses after this object's flag is settled, because each child reads it. With the parent
  // switched off, a child whose own flag is true gets true && false = false; switching the parent
  // on again restores it.
  for (Transform* child : transform_->children()) child->object().UpdateActiveInHierarchy();
}

void SceneObject::SetActiveInHierarchy(bool active) {
  activeInHierarchy_ = active;
  for (auto& c : components_) c->objectActive_ = active;
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
  component->object_ = this;
  component->objectActive_ = activeInHierarchy_;
  component->transform_ = transform_;
  Component& added = *component;
  if (auto* asTransform = dynamic_cast<Transform*>(component.get())) {
    // A specialised transform (an interface rectangle) takes over the pose and the hierarchy.
    Transform& old = *transform_;
    asTransform->localPosition_ = old.localPosition_;
    asTransform->localRotation_ = old.localRotation_;
    asTransform->localScale_ = old.localScale_;
    asTransform->parent_ = old.parent_;
    asTransform->children_ = old.children_;
    if (old.parent_)
      for (auto& sibling : old.parent_->children_)
        if (sibling == &old) sibling = asTransform;
    for (Transform* child : old.children_) child->parent_ = asTransform;
    old.parent_ = nullptr;
    old.children_.clear();
    // A new transform starts out stale, so a plain call would return at once and leave the
    // children's cached poses as they were.
    asTransform->InvalidateWorld(true);
    transform_ = asTransform;
    // It is not in components_ yet, so the loop below would miss it, and it still holds the old
    // pointer assigned above.
    asTransform->transform_ = asTransform;
    for (auto& c : components_) c->transform_ = asTransform;
    for (auto& c : components_)
      if (c.get() == &old) {
        scene_->DestroyComponentNow(old);
        break;
      }
    components_.insert(components_.begin(), std::move(component));
  } else {
    components_.push_back(std::move(component));
  }
  scene_->Register(added);
  return added;
}

namespace detail {

const SceneObject* ParentObject(const SceneObject& object) {
  Transform* parent = object.transform().parent();
  return parent ? &parent->object() : nullptr;
}

// A true from `visit` ends the whole walk, not just one branch. Activity is checked only when
// descending, so a single-object visit also reaches the components of an inactive object.
void VisitHierarchy(const SceneObject& object, bool includeInactive, bool descend,
                    const std::function<bool(Component&)>& visit) {
  struct Walker {
    bool includeInactive, descend;
    const std::function<bool(Component&)>& visit;
    bool Walk(const SceneObject& o) {
      if (descend && !includeInactive && !o.activeInHierarchy()) return false;
      for (auto& c : o.components())
        if (!c->destroyPending() && visit(*c)) return true;
      if (!descend) return false;
      for (Transform* child : o.transform().children())
        if (Walk(child->object())) return true;
      return false;
    }
  } walker{includeInactive, descend, visit};
  walker.Walk(object);
}

}  // namespace detail

std::string SceneObject::HierarchyPath() const {
  std::string path = name_;
  for (Transform* t = transform_->parent(); t; t = t->parent()) path = t->object().name() + "/" + path;
  return path;
}

}  // namespace engine
