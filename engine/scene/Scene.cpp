/*
 * Owns the objects and components of a scene and drives their callbacks through the frame.
 * ActivateComponent takes a component through Wake, OnEnabled and a queued Start, and the phase
 * loops then call those that Runs accepts. components_ and idle_ share one index, which
 * phaseEntries_ and each component's sceneIndex_ also hold, so a destroy during the frame just
 * nulls its entry and FlushDestroyed later closes the gaps and renumbers everything together.
 * Instantiate clones inside a batch, so that copies wake after their references are remapped.
 */
#include "engine/scene/Scene.h"

#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/data/TypeRegistry.h"

#include <algorithm>

namespace engine {
namespace {
// Stands in for the engine's clocks when there are none, so time_ and the scheduler's reference
// have something to point at.
const Time& StillTime() {
  static const Time time;
  return time;
}
}  // namespace

// Both an engine and a clock are needed for live time, and a scene without an engine is never
// running, whatever the caller asks. routines_ is built from *time_, so time_ must stay declared
// before it in the class.
Scene::Scene(Engine* engine, std::string name, bool running, const Time* time)
    : engine_(engine),
      time_(engine && time ? time : &StillTime()),
      name_(std::move(name)),
      running_(running && engine),
      routines_(*time_) {}

Scene::~Scene() {
  destroyingAll_ = true;
  routines_.StopAll();
  // Children go with their roots; destroy from the last root so references die in reverse order.
  while (!objects_.empty()) {
    SceneObject* root = nullptr;
    // Entries can be read without a null check here, because each DestroyObjectNow from this loop
    // compacts objects_ before it returns.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
      if (!(*it)->transform().parent()) {
        root = it->get();
        break;
      }
    if (!root) break;
    const size_t before = objects_.size();
    DestroyObjectNow(*root);
    if (objects_.size() >= before) break;  // never spin on an object that would not go
  }
  // Systems go after the objects, so OnDisabled and OnDestroyed can still reach them through
  // FindSystem.
  systems_.clear();
}

Engine& Scene::engine() const {
  if (!engine_) throw NullReferenceError("NullReferenceError: the scene \"" + name_ + "\" runs without an engine");
  return *engine_;
}

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
  auto object = std::make_unique<SceneObject>();
  SceneObject& created = *object;
  created.name_ = std::move(name);
  created.scene_ = this;
  created.sceneIndex_ = static_cast<uint32_t>(objects_.size());
  objects_.push_back(std::move(object));
  // The transform is the first component, at index 0; DestroyObjectNow pops the list from the back
  // and so lets it die last.
  auto transform = std::make_unique<Transform>();
  transform->object_ = &created;
  transform->transform_ = transform.get();
  created.transform_ = transform.get();
  created.components_.push_back(std::move(transform));
  Register(*created.transform_);
  if (parent) {
    created.transform_->parent_ = parent;
    parent->children_.push_back(created.transform_);
  }
  // An object under an inactive parent starts inactive; its components then wait for OnActivated.
  created.SetActiveInHierarchy(!parent || parent->object().activeInHierarchy());
  return created;
}

std::vector<SceneObject*> Scene::RootObjects() const {
  std::vector<SceneObject*> roots;
  for (auto& o : objects_)
    if (o && !o->transform().parent()) roots.push_back(o.get());
  return roots;
}

// "Rider/Body" splits into the root name "Rider" and the rest "Body", which the transform looks
// up. The first root of that name decides: if the rest is not found under it, later roots with the
// same name are not tried.
SceneObject* Scene::Find(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  for (auto& o : objects_) {
    if (!o || o->transform().parent() || o->name() != rootName) continue;
    if (slash == std::string_view::npos) return o.get();
    Transform* found = o->transform().Find(path.substr(slash + 1));
    return found ? &found->object() : nullptr;
  }
  return nullptr;
}

// A phase loop reads a component's flags and then what its callback reads: both are asked for a
// few entries ahead.
void Scene::AheadOfComponents(const std::vector<uint32_t>& entries, size_t k, size_t count) {
  // At k = 0 the loop asks for the component of entry 8 and for the callback data of entry 4. By
  // the time k reaches 4, entry 8 has had four turns to arrive, so reading it to find its callback
  // data should not stall.
  constexpr size_t kAhead = 4;
  if (k + 2 * kAhead < count)
    if (const Component* c = components_[entries[k + 2 * kAhead]]) Prefetch<sizeof(Component)>(c);
  if (k + kAhead < count) {
    const uint32_t i = entries[k + kAhead];
    if (Component* c = components_[i]) {
      if (!(idle_[i] & Component::kNoPrefetch)) {
        c->PrefetchForCallback();
        // The component's own kNoPrefetch bit is copied beside the phase bits, so later passes can
        // skip the call without reading the component.
        idle_[i] |= c->idlePhases_ & Component::kNoPrefetch;
      }
    }
  }
}

// The order matches phaseEntries_: Update 0, PhysicsUpdate 1, LateUpdate 2. Any other bit also
// lands on 2, so pass one of the three phase bits alone.
size_t Scene::PhaseOf(uint8_t idleBit) { return idleBit == Component::kIdleUpdate ? 0 : idleBit == Component::kIdlePhysicsUpdate ? 1 : 2; }

void Scene::RunPhase(uint8_t idleBit, void (Component::*callback)()) {
  // Callbacks may append to this vector through Register, so the loop goes by index and not by
  // iterator. FlushDestroyed must not run from a callback, since it clears and renumbers the
  // entries.
  std::vector<uint32_t>& entries = phaseEntries_[PhaseOf(idleBit)];
  // Components created by a callback run from the next frame on.
  const size_t count = entries.size();
  bool turnedIdle = false;
  for (size_t k = 0; k < count; ++k) {
    AheadOfComponents(entries, k, count);
    const uint32_t i = entries[k];
    if (idle_[i] & idleBit) continue;
    Component* c = components_[i];
    if (!c || !Runs(*c)) continue;
    RunLogged([&] { (c->*callback)(); });
    // Read again from components_, because c may dangle after its own callback. The bits are
    // copied back since the callback may have changed them.
    if (Component* still = components_[i]) {  // null if it destroyed itself
      idle_[i] = still->idlePhases_;
      turnedIdle |= (idle_[i] & idleBit) != 0;
    }
  }
  // Dropping entries waits until the loop is over, so that k keeps naming the same entry
  // throughout.
  if (turnedIdle) std::erase_if(entries, [&](uint32_t i) { return (idle_[i] & idleBit) != 0; });
}

// Walks the components in order and fills all three lists in one pass, so each list keeps creation
// order. Bits already learned in idle_ are respected, and entries found idle stay out.
void Scene::RebuildPhaseEntries() {
  for (auto& entries : phaseEntries_) entries.clear();
  for (uint32_t i = 0; i < idle_.size(); ++i)
    for (uint8_t bit : {Component::kIdleUpdate, Component::kIdlePhysicsUpdate, Component::kIdleLateUpdate})
      if (!(idle_[i] & bit)) phaseEntries_[PhaseOf(bit)].push_back(i);
}

bool Scene::Runs(const Component& c) {
  return c.started_ && c.enabled_ && !c.destroyPending_ && c.objectActive_;
}

// The serial grows forever and gives the creation order, while the index is a position that
// compaction changes. components_ and idle_ must be pushed together to stay in step.
void Scene::Register(Component& component) {
  component.serial_ = nextComponentSerial_++;
  const auto index = static_cast<uint32_t>(components_.size());
  component.sceneIndex_ = index;
  components_.push_back(&component);
  idle_.push_back(component.idlePhases_);
  for (uint8_t bit : {Component::kIdleUpdate, Component::kIdlePhysicsUpdate, Component::kIdleLateUpdate})
    if (!(component.idlePhases_ & bit)) phaseEntries_[PhaseOf(bit)].push_back(index);
  // Components of an inactive object are listed but not woken; OnActivated brings them in later.
  if (!running_ || !component.object().activeInHierarchy()) return;
  if (batchDepth_ > 0)
    pendingWakes_.emplace_back(&component);
  else
    ActivateComponent(component);
}

// Batches nest, and just the outermost close runs the wakes. The list is moved out first because a
// Wake may open a batch of its own and queue more. Activity is checked again, since an object may
// have been switched off or destroyed after it was queued.
void Scene::EndBatch() {
  if (--batchDepth_ > 0) return;
  auto wakes = std::move(pendingWakes_);
  pendingWakes_.clear();
  for (auto& ref : wakes)
    if (Component* c = ref.get(); c && c->object().activeInHierarchy()) ActivateComponent(*c);
}

// Each flag is set before its callback, so a callback that activates the component again does not
// run twice. Wake needs no enabled_ flag, but OnEnabled and Start do, and those conditions are
// read after Wake because Wake may change them.
void Scene::ActivateComponent(Component& component) {
  if (!running_ || component.destroyPending_) return;
  if (batchDepth_ > 0) {
    pendingWakes_.emplace_back(&component);
    return;
  }
  if (!component.woken_) {
    component.woken_ = true;
    RunLogged([&] { component.Wake(); });
  }
  if (component.enabled_ && component.object().activeInHierarchy() && !component.enabledCalled_) {
    component.enabledCalled_ = true;
    // Listed before OnEnabled runs, so the callback already finds its component through
    // Registered.
    Enlist(component);
    RunLogged([&] { component.OnEnabled(); });
  }
  if (!component.started_ && component.isActiveAndEnabled()) QueueStart(component);
}

// enabledCalled_ pairs each OnDisabled with an earlier OnEnabled. A component that was never
// enabled, or is already disabled, gets no call.
void Scene::DeactivateComponent(Component& component) {
  if (component.enabledCalled_) {
    component.enabledCalled_ = false;
    Delist(component);
    RunLogged([&] { component.OnDisabled(); });
  }
}

// The one full search for a type; from then on Enlist and Delist keep the list current. It tests
// enabledCalled_, the same flag that goes with those two, so no component is listed twice or
// missed.
const std::vector<Component*>& Scene::CreateRegistry(std::type_index type, bool (*matches)(const Component&)) const {
  Registry& r = registries_.emplace_back(Registry{type, matches, {}});
  for (Component* c : components_)
    if (c && c->enabledCalled_ && matches(*c)) r.members.push_back(c);
  return r.members;
}

void Scene::Enlist(Component& component) {
  for (auto& r : registries_) {
    if (!r.matches(component)) continue;
    // Re-enabled components return to their creation place: with serials 3, 7 and 12 listed,
    // serial 5 goes in before 7.
    auto at = std::lower_bound(r.members.begin(), r.members.end(), component.serial_,
                               [](const Component* c, uint64_t serial) { return c->serial_ < serial; });
    r.members.insert(at, &component);
  }
}

void Scene::Delist(Component& component) {
  for (auto& r : registries_) std::erase(r.members, &component);
}

// One entry per component, however often it is switched on and off before its start.
// RunPendingStarts clears the flag, so a component that was inactive then can be queued again.
void Scene::QueueStart(Component& component) {
  if (component.startQueued_) return;
  component.startQueued_ = true;
  pendingStarts_.emplace_back(&component);
}

void Scene::OnActivated(SceneObject& object) {
  if (!running_) return;
  // By index with the size read each time, because a Wake may add components to this same object.
  for (size_t i = 0; i < object.components_.size(); ++i) ActivateComponent(*object.components_[i]);
}

void Scene::OnDeactivated(SceneObject& object) {
  if (!running_) return;
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    DeactivateComponent(c);
    // Routines stop with the object's deactivation; DeactivateComponent alone leaves them running.
    routines_.StopOwnedBy(&c);
  }
}

void Scene::RunPendingStarts() {
  // Starts may create objects whose starts also run now.
  // The two lists trade places and keep their room, so queuing a start in play allocates nothing.
  while (!pendingStarts_.empty()) {
    std::vector<Ref<Component>> starts;
    // After both swaps starts holds the queue, and pendingStarts_ holds the empty spare with its
    // room. Starts queued by the callbacks below land there and are taken by the next turn of the
    // loop.
    starts.swap(spareStarts_);
    starts.swap(pendingStarts_);
    for (auto& ref : starts) {
      Component* c = ref.get();
      if (!c) continue;
      c->startQueued_ = false;
      // A component that is inactive now is dropped from the queue; ActivateComponent queues it
      // again when it comes back.
      if (c->started_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      RunLogged([&] { c->Start(); });
    }
    starts.clear();
    // The larger buffer is kept as the spare; the other is freed with starts.
    if (starts.capacity() > spareStarts_.capacity()) spareStarts_.swap(starts);
  }
}

void Scene::FixedStep() {
  RunPhase(Component::kIdlePhysicsUpdate, &Component::PhysicsUpdate);
  // The size is read on each turn, so a system first requested by one of these callbacks joins the
  // same pass.
  for (size_t i = 0; i < systems_.size(); ++i) RunLogged([&] { systems_[i]->FixedStep(time_->fixedDeltaTime); });
}

void Scene::Update() {
  for (size_t i = 0; i < systems_.size(); ++i) RunLogged([&] { systems_[i]->BeforeUpdate(); });
  RunPhase(Component::kIdleUpdate, &Component::Update);
}

void Scene::ResumeRoutines() {
  routines_.ResumeDue();
  for (size_t i = 0; i < systems_.size(); ++i) RunLogged([&] { systems_[i]->AfterRoutines(); });
}

void Scene::LateUpdate() { RunPhase(Component::kIdleLateUpdate, &Component::LateUpdate); }

// Reaches woken components even when they are disabled or not yet started. Those created by a
// callback lie past count and are not told.
void Scene::NotifyPause(bool paused) {
  size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && c->woken_ && !c->destroyPending_) RunLogged([&] { c->OnPause(paused); });
  }
}

// Marks the whole subtree at once, so Runs refuses its components from here on, while their
// OnDisabled and OnDestroyed wait for FlushDestroyed.
void Scene::MarkDestroyed(SceneObject& object) {
  object.destroyPending_ = true;
  for (auto& c : object.components_) c->destroyPending_ = true;
  for (Transform* child : object.transform().children()) MarkDestroyed(child->object());
}

void Scene::Destroy(SceneObject& object) {
  if (!running_) {
    DestroyNow(object);
    return;
  }
  // Covers a second call and also a child whose ancestor is already queued, since MarkDestroyed
  // reached it.
  if (object.destroyPending_) return;
  MarkDestroyed(object);
  destroyedObjects_.emplace_back(&object);
}

void Scene::Destroy(Component& component) {
  if (dynamic_cast<Transform*>(&component)) {
    Log::Error("A transform cannot be destroyed on its own; destroy its object");
    return;
  }
  if (!running_) {
    DestroyNow(component);
    return;
  }
  if (component.destroyPending_) return;
  component.destroyPending_ = true;
  destroyedComponents_.emplace_back(&component);
}

void Scene::DestroyNow(SceneObject& object) { DestroyObjectNow(object); }

void Scene::DestroyNow(Component& component) {
  if (dynamic_cast<Transform*>(&component)) {
    Log::Error("A transform cannot be destroyed on its own; destroy its object");
    return;
  }
  DestroyComponentNow(component);
}

void Scene::DestroyComponentNow(Component& component) {
  if (component.enabledCalled_) {
    component.enabledCalled_ = false;
    Delist(component);
    RunLogged([&] { component.OnDisabled(); });
  }
  if (component.woken_) RunLogged([&] { component.OnDestroyed(); });
  routines_.StopOwnedBy(&component);
  TakeOut(component);
  auto& owned = component.object_->components_;
  auto mine = std::find_if(owned.begin(), owned.end(), [&](auto& c) { return c.get() == &component; });
  if (mine != owned.end()) {
    // Moved out before the erase, so the destructor runs when the owner's list is already whole
    // again.
    std::unique_ptr<Component> dying = std::move(*mine);
    owned.erase(mine);
  }
}

// The entry is nulled, not erased, because running loops and phaseEntries_ hold positions in this
// list.
void Scene::TakeOut(Component& component) {
  const uint32_t at = component.sceneIndex_;
  if (at < components_.size() && components_[at] == &component) components_[at] = nullptr, componentsLeft_ = true;
}

void Scene::DestroyObjectNow(SceneObject& object) {
  ++destroyDepth_;
  // Children first, last child first, so every callback still sees its parents.
  while (!object.transform().children().empty()) DestroyObjectNow(object.transform().children().back()->object());
  object.destroyPending_ = true;
  // Two passes: every component of the object gets its OnDisabled before the first OnDestroyed, so
  // siblings are still undestroyed while they shut down.
  for (auto& c : object.components_) {
    c->destroyPending_ = true;
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      Delist(*c);
      RunLogged([&] { c->OnDisabled(); });
    }
  }
  for (auto& c : object.components_) {
    if (c->woken_) RunLogged([&] { c->OnDestroyed(); });
    routines_.StopOwnedBy(c.get());
    TakeOut(*c);
  }
  Transform& t = object.transform();
  if (t.parent_) {
    // Looked for from the end: children go last first.
    auto& siblings = t.parent_->children_;
    auto mine = std::find(siblings.rbegin(), siblings.rend(), &t);
    // Turns the reverse iterator into a forward one at the same element: for children A, B, C and
    // a match on C, the base of the next step points at C.
    if (mine != siblings.rend()) siblings.erase(std::next(mine).base());
    t.parent_ = nullptr;
    t.InvalidateWorld(true);
  }
  const uint32_t at = object.sceneIndex_;
  if (at < objects_.size() && objects_[at].get() == &object) {
    std::unique_ptr<SceneObject> dying = std::move(objects_[at]);
    objectsLeft_ = true;
    // Components die before the object; the transform last.
    while (dying->components_.size() > 1) dying->components_.pop_back();
    dying->components_.clear();
  }
  // The list closes up once, when the outermost destroy is done, so a level's teardown stays linear.
  if (--destroyDepth_ == 0 && objectsLeft_) CompactObjects();
}

// Slides the survivors down in order: A, null, C becomes A, C, and C's sceneIndex_ goes from 2 to
// 1. DestroyObjectNow finds an object by that index, so it must follow each move.
void Scene::CompactObjects() {
  objectsLeft_ = false;
  size_t kept = 0;
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (!objects_[i]) continue;
    if (kept != i) {
      objects_[kept] = std::move(objects_[i]);
      objects_[kept]->sceneIndex_ = static_cast<uint32_t>(kept);
    }
    ++kept;
  }
  objects_.resize(kept);
}

void Scene::FlushDestroyed() {
  // Both queues are moved out before use, as callbacks may call Destroy again. An object queued
  // while components are destroyed still goes in this flush; one queued during the object loop
  // waits for the next.
  auto components = std::move(destroyedComponents_);
  destroyedComponents_.clear();
  for (auto& ref : components)
    if (Component* c = ref.get()) DestroyComponentNow(*c);
  auto objects = std::move(destroyedObjects_);
  destroyedObjects_.clear();
  for (auto& ref : objects)
    if (SceneObject* o = ref.get()) DestroyObjectNow(*o);
  if (!componentsLeft_) return;
  componentsLeft_ = false;
  size_t kept = 0;
  for (size_t i = 0; i < components_.size(); ++i) {
    if (!components_[i]) continue;
    if (kept != i) components_[i]->sceneIndex_ = static_cast<uint32_t>(kept);
    components_[kept] = components_[i];
    // The learned idle bits move with their component; otherwise a phase would skip the wrong one.
    idle_[kept++] = idle_[i];
  }
  components_.resize(kept);
  idle_.resize(kept);
  RebuildPhaseEntries();
}

namespace {

// Answers null for an object outside the copied hierarchy. It holds the map by reference, so the
// map must be complete and outlive it.
class MapRemapper : public RefRemapper {
 public:
  explicit MapRemapper(const std::map<const Object*, Object*>& mapping) : mapping_(mapping) {}
  Object* Map(Object* original) override {
    auto it = mapping_.find(original);
    return it == mapping_.end() ? nullptr : it->second;
  }

 private:
  const std::map<const Object*, Object*>& mapping_;
};

}  // namespace

// Copies one object and recurses into its children, recording each original and its copy.
// References are left for Instantiate to remap, because a field may point at an object that is not
// copied yet.
SceneObject& Scene::Clone(const SceneObject& original, Transform* parent,
                          std::map<const Object*, Object*>& mapping) {
  SceneObject& copy = CreateObject(original.name(), parent);
  copy.layer_ = original.layer_;
  copy.prefabLink_ = original.prefabLink_;
  copy.activeSelf_ = original.activeSelf_;
  // CreateObject looked at the parent alone, so the state is worked out again with the original's
  // own switch.
  copy.SetActiveInHierarchy(original.activeSelf_ && (!parent || parent->object().activeInHierarchy()));
  mapping[&original] = &copy;
  for (auto& component : original.components_) {
    Component* target = nullptr;
    // A plain transform already exists on the copy and just receives fields; a specialised one is
    // created by type name like other components.
    if (component.get() == &original.transform() && component->TypeName() == "Transform") {
      target = &copy.transform();
    } else {
      auto created = TypeRegistry::Create(component->TypeName());
      auto* asComponent = dynamic_cast<Component*>(created.get());
      if (!asComponent) {
        Log::Error(fmt::format("{}: component type {} is not registered and is left out of the copy",
                               original.name(), component->TypeName()));
        continue;
      }
      created.release();
      target = &copy.AddComponent(std::unique_ptr<Component>(asComponent));
    }
    CopyFields(*component, *target);
    mapping[component.get()] = target;
  }
  Transform& t = copy.transform();
  t.localPosition_ = original.transform().localPosition_;
  t.localRotation_ = original.transform().localRotation_;
  t.localScale_ = original.transform().localScale_;
  t.InvalidateWorld(true);
  for (Transform* child : original.transform().children()) Clone(child->object(), &t, mapping);
  return copy;
}

SceneObject& Scene::Instantiate(const SceneObject& original, Transform* parent) {
  // Holds back Wake until RemapFields has run; otherwise a Wake could see references that still
  // point into the template.
  BeginBatch();
  std::map<const Object*, Object*> mapping;
  SceneObject& copy = Clone(original, parent, mapping);
  MapRemapper remapper(mapping);
  for (auto& [from, to] : mapping)
    if (auto* component = dynamic_cast<Component*>(to)) RemapFields(*component, remapper);
  EndBatch();
  return copy;
}

Component* Scene::InstantiateComponent(const Component& original, Transform* parent) {
  // The whole object is copied with its children, not the component alone.
  const SceneObject& source = original.object();
  SceneObject& copy = Instantiate(source, parent);
  for (size_t i = 0; i < source.components_.size(); ++i)
    if (source.components_[i].get() == &original && i < copy.components_.size())
      return copy.components_[i].get();
  throw NullReferenceError("NullReferenceError: the copied component was not found");
}

}  // namespace engine
