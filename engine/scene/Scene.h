#pragma once

#include "engine/scene/RoutineScheduler.h"
#include "engine/scene/SceneObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class Engine;  // engine/app: the frame loop that runs the scene

/// A per-scene service the loop drives at fixed points of the frame (physics, pointer events, tweens).
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  /// After every PhysicsUpdate of one fixed step: the step itself and its callbacks.
  virtual void FixedStep(float stepSeconds) {}
  /// Before the frame's Updates (pointer events reach their handlers here).
  virtual void BeforeUpdate() {}
  /// After routines resume (tweens advance here).
  virtual void AfterRoutines() {}
};

/// Owns scene objects and runs their callbacks. A running scene wakes its
/// components; a template or authoring scene only holds data.
class Scene {
 public:
  /// `engine` may be null for a scene that never runs (templates, authoring). The scene only
  /// hands its engine on to components; it reads nothing of it but `time`, the engine's clocks.
  Scene(Engine* engine, std::string name, bool running, const Time* time = nullptr);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  bool running() const { return running_; }
  Engine& engine() const;
  bool hasEngine() const { return engine_ != nullptr; }
  const Time& time() const { return *time_; }
  RoutineScheduler& routines() { return routines_; }

  SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
  std::vector<SceneObject*> RootObjects() const;
  /// Every object in creation order. Inside the callbacks of a destroy (OnDisabled, OnDestroyed), the
  /// entries of objects already gone in it are null; the list closes up when the destroy is done.
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
  /// An object by its path from a root ("Rider/Body"), or null.
  SceneObject* Find(std::string_view path) const;

  /// The first active and enabled component of type T, in creation order.
  template <class T>
  T* FindFirst() const {
    for (Component* c : components_)
      if (c && c->isActiveAndEnabled())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (c && !c->destroyPending() && (includeInactive || c->isActiveAndEnabled()))
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }

  /// Enabled components on active objects that are of type T, in creation order. The list is kept
  /// up to date from the first call on, so a lookup made every frame costs no search of the scene.
  /// A scene that does not run enables nothing, so its lists stay empty.
  template <class T>
  const std::vector<Component*>& Registered() const {
    for (auto& r : registries_)
      if (r.type == typeid(T)) return r.members;
    return CreateRegistry(typeid(T), [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
  }

  /// Copies a template hierarchy (from any scene) under `parent`, placed by the template's
  /// local pose. References inside the template point at the copies; others are kept.
  SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr);
  /// Copies the object of a template component; returns the copy's matching component.
  template <class T>
  T& Instantiate(const T& original, Transform* parent = nullptr) {
    Component* copy = InstantiateComponent(original, parent);
    return static_cast<T&>(*copy);
  }

  /// Destroyed at the end of the frame (at once in a scene that does not run).
  void Destroy(SceneObject& object);
  void Destroy(Component& component);
  /// Destroyed at once.
  void DestroyNow(SceneObject& object);
  void DestroyNow(Component& component);

  /// Wakes queued while a batch (a load or an instantiation) is open run when it closes.
  void BeginBatch() { ++batchDepth_; }
  void EndBatch();

  template <class S>
  S& System() {
    auto it = systemIndex_.find(typeid(S));
    if (it != systemIndex_.end()) return static_cast<S&>(*systems_[it->second]);
    systems_.push_back(std::make_unique<S>(*this));
    systemIndex_[typeid(S)] = systems_.size() - 1;
    return static_cast<S&>(*systems_.back());
  }
  template <class S>
  S* FindSystem() const {
    auto it = systemIndex_.find(typeid(S));
    return it == systemIndex_.end() ? nullptr : static_cast<S*>(systems_[it->second].get());
  }

  // Frame phases, in the loop's order.
  void RunPendingStarts();
  void FixedStep();
  void Update();
  void ResumeRoutines();
  void LateUpdate();
  void FlushDestroyed();
  void NotifyPause(bool paused);

  /// Every component in creation order (destroyed ones are null until the end of the frame).
  const std::vector<Component*>& components() const { return components_; }

 private:
  friend class SceneObject;
  friend class Component;

  void Register(Component& component);
  static bool Runs(const Component& component);
  void AheadOfComponents(const std::vector<uint32_t>& entries, size_t k, size_t count);
  static size_t PhaseOf(uint8_t idleBit);
  /// Calls `callback` of every entry that may run the phase, in creation order.
  void RunPhase(uint8_t idleBit, void (Component::*callback)());
  void RebuildPhaseEntries();
  void OnActivated(SceneObject& object);
  void OnDeactivated(SceneObject& object);
  void ActivateComponent(Component& component);
  void DeactivateComponent(Component& component);
  void QueueStart(Component& component);
  void MarkDestroyed(SceneObject& object);
  void DestroyObjectNow(SceneObject& object);
  void DestroyComponentNow(Component& component);
  /// Clears the component's entry in components_ (closed up at the end of the frame).
  void TakeOut(Component& component);
  void CompactObjects();
  Component* InstantiateComponent(const Component& original, Transform* parent);
  struct Registry {
    std::type_index type;
    bool (*matches)(const Component&);
    std::vector<Component*> members;
  };
  const std::vector<Component*>& CreateRegistry(std::type_index type, bool (*matches)(const Component&)) const;
  /// The component's OnEnabled ran (or its OnDisabled is about to).
  void Enlist(Component& component);
  void Delist(Component& component);
  SceneObject& Clone(const SceneObject& original, Transform* parent, std::map<const Object*, Object*>& mapping);

  Engine* engine_;
  const Time* time_;
  std::string name_;
  bool running_;
  RoutineScheduler routines_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Component*> components_;
  // The phases each entry's type leaves alone, as learned when they ran: the loops skip those
  // entries without reading the component, which for a crowd is seldom in the cache.
  std::vector<uint8_t> idle_;
  // Per phase (Update, PhysicsUpdate, LateUpdate), the entries of components_ not yet found idle for
  // it, in order: a loop visits these alone. Entries found idle are dropped after the loop, and the
  // lists are rebuilt when components_ is compacted.
  std::vector<uint32_t> phaseEntries_[3];
  std::vector<Ref<Component>> pendingWakes_;
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<Ref<Component>> spareStarts_;  // the list the last run took, emptied
  std::vector<Ref<SceneObject>> destroyedObjects_;
  std::vector<Ref<Component>> destroyedComponents_;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  std::map<std::type_index, size_t> systemIndex_;
  mutable std::vector<Registry> registries_;
  uint64_t nextComponentSerial_ = 0;
  int batchDepth_ = 0;
  int destroyDepth_ = 0;     // DestroyObjectNow calls under way
  bool objectsLeft_ = false;  // a destroyed object left a null entry in objects_
  bool componentsLeft_ = false;  // a destroyed component left a null entry in components_
  bool destroyingAll_ = false;
};

}  // namespace engine
