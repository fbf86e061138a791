#pragma once

#include "engine/data/Fields.h"
#include "engine/data/Object.h"
#include "engine/scene/Routine.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Collider;
class Engine;
class Scene;
class SceneObject;
class Transform;
struct Collision;
struct Time;

/// A behaviour on a scene object. The loop calls the overridden callbacks while the
/// component is enabled and its object is active in the hierarchy.
class Component : public Object {
 public:
  std::string_view TypeName() const override { return "Component"; }
  bool IsType(std::string_view name) const override { return name == "Component" || Object::IsType(name); }
  void VisitFields(FieldVisitor& visitor) override { Fields(visitor); }
  template <class V>
  void Fields(V& v) {
    v("enabled", enabled_);
  }

  SceneObject& object() const { return *object_; }
  Transform& transform() const { return *transform_; }
  Scene& scene() const;
  Engine& engine() const;
  const Time& time() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled, on an object active in the hierarchy, and not being destroyed.
  bool isActiveAndEnabled() const;
  bool woken() const { return woken_; }
  bool started() const { return started_; }
  bool destroyPending() const { return destroyPending_; }

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInParent() const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  /// Starts a routine owned by this component; it runs until its first wait now.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);

  // Callbacks.
  virtual void Wake() {}
  virtual void Start() {}
  virtual void OnTrigger(Collider& other) {}
  virtual void OnCollision(const Collision& collision) {}
  virtual void OnJointBreak(float breakForce) {}
  virtual void OnPause(bool paused) {}
  virtual void OnEnabled() {}
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}

 protected:
  /// Asks for the memory this component's per-frame callback will read, a few components before the
  /// loop reaches it (engine/core/Prefetch.h): for a crowd of the same type, most of a callback's
  /// time is waiting on memory. Only addresses are computed here; nothing is read that may be gone.
  virtual void PrefetchForCallback() { idlePhases_ |= kNoPrefetch; }

 private:
  friend class SceneObject;
  friend class Scene;

  // The per-frame callbacks. Private here, so no override can call these empty defaults: a default
  // that runs is one the type did not override, and the scene stops visiting it for that phase.
  virtual void Update() { idlePhases_ |= kIdleUpdate; }
  virtual void PhysicsUpdate() { idlePhases_ |= kIdlePhysicsUpdate; }
  virtual void LateUpdate() { idlePhases_ |= kIdleLateUpdate; }
  static constexpr uint8_t kIdleUpdate = 1, kIdlePhysicsUpdate = 2, kIdleLateUpdate = 4, kNoPrefetch = 8;

  // RUN TIME STATE FOLLOWS
  // Whether a phase loop calls it, in one word next to the virtual table pointer: the loop reads
  // nothing else of the component, and nothing of its object, before the call.
  uint8_t idlePhases_ = 0;
  bool enabled_ = true;
  bool started_ = false;
  bool destroyPending_ = false;
  bool objectActive_ = true;  // its object's activeInHierarchy, kept up to date by the object
  bool woken_ = false;
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // OnEnabled ran and OnDisabled has not
  SceneObject* object_ = nullptr;
  Transform* transform_ = nullptr;  // its object's, kept by the object: asked for all the time
  uint64_t serial_ = 0;             // creation order in its scene
  uint32_t sceneIndex_ = 0;         // its entry in the scene's list, so taking it out needs no search
};

namespace detail {
// Non-template views of the scene object, so the searches above need only this header.
const SceneObject* ParentObject(const SceneObject& object);
/// Calls `visit` for every live component of the object and then of its descendants in
/// hierarchy order (active objects only unless asked); stops when it returns true.
void VisitHierarchy(const SceneObject& object, bool includeInactive, bool descend,
                    const std::function<bool(Component&)>& visit);
}  // namespace detail

template <class T>
T* Component::GetComponent() const {
  T* found = nullptr;
  detail::VisitHierarchy(*object_, true, false, [&](Component& c) { return (found = dynamic_cast<T*>(&c)) != nullptr; });
  return found;
}

template <class T>
T* Component::GetComponentInParent() const {
  for (const SceneObject* o = object_; o; o = detail::ParentObject(*o)) {
    T* found = nullptr;
    detail::VisitHierarchy(*o, true, false, [&](Component& c) { return (found = dynamic_cast<T*>(&c)) != nullptr; });
    if (found) return found;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  detail::VisitHierarchy(*object_, includeInactive, true, [&](Component& c) {
    if (auto* t = dynamic_cast<T*>(&c)) out.push_back(t);
    return false;
  });
  return out;
}

}  // namespace engine
