/*
 * Shows effects by name from pools of copies, taking an inactive copy before making another. The
 * lists pools and peaks run parallel to prefabs by index, so Initialize has to size them first;
 * until then no name is found. SetWorld records how many copies were active together, and
 * PrepareForLevel turns that peak into copies made ahead of need.
 */
#include "game/effects/EffectControl.h"

#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "game/effects/EffectLifetime.h"

#include <algorithm>

namespace NewGame {

NG_REGISTER(EffectControl)

namespace {
const engine::SceneObject* TemplateRoot(const std::shared_ptr<engine::Prefab>& prefab) {
  return prefab ? prefab->root() : nullptr;
}
}  // namespace

void EffectControl::Initialize() {
  pools.resize(prefabs.size());
  peaks.assign(prefabs.size(), 0);
}

// Null templates are skipped, and of two templates with the same name the first wins.
int EffectControl::PoolIndex(std::string_view name) const {
  for (size_t i = 0; i < prefabs.size() && i < pools.size(); ++i) {
    const engine::SceneObject* root = TemplateRoot(prefabs[i]);
    if (root && root->name() == name) return static_cast<int>(i);
  }
  return -1;
}

// The caller passes a valid pool index and sets the new copy's active state itself.
engine::SceneObject* EffectControl::GetInstance(size_t pool) {
  const engine::SceneObject* root = TemplateRoot(prefabs[pool]);
  if (!root) return nullptr;
  engine::SceneObject& instance = scene().Instantiate(*root, &transform());
  instance.SetName(root->name());
  // A copy of a one-shot effect would destroy itself when done and be lost to the pool.
  for (EffectLifetime* lifetime : instance.GetComponentsInChildren<EffectLifetime>(true))
    lifetime->destroyWhenDone = false;
  pools[pool].push_back(instance);
  return &instance;
}

void EffectControl::Reserve(std::string_view name, int32_t count) {
  const int pool = PoolIndex(name);
  if (pool < 0) return;
  for (int32_t i = 0; i < count; ++i)
    if (engine::SceneObject* instance = GetInstance(static_cast<size_t>(pool))) instance->SetActive(false);
}

void EffectControl::PrepareForLevel(int32_t minimum) {
  for (size_t pool = 0; pool < pools.size(); ++pool) {
    int32_t free = 0;
    for (const auto& instance : pools[pool])
      if (instance && !instance->activeSelf()) ++free;
    // What was in use at once before, with room for half as many again: a new peak is rare.
    const int32_t wanted = std::max(minimum, peaks[pool] + peaks[pool] / 2);
    // With a minimum of 3 and a peak of 5, wanted is 5 + 2 = 7, so a pool with 4 free gets 3 more.
    for (; free < wanted; ++free) {
      engine::SceneObject* instance = GetInstance(pool);
      // A template without a root would fail on each further try too.
      if (!instance) break;
      instance->SetActive(false);
    }
    // Room in the list, so a pool that must still grow later allocates only the copy itself.
    pools[pool].reserve(pools[pool].size() * 2);
  }
}

engine::SceneObject* EffectControl::SetWorld(std::string_view name, engine::Vector3 pos) {
  const int index = PoolIndex(name);
  if (index < 0) return nullptr;
  const size_t pool = static_cast<size_t>(index);
  engine::SceneObject* item = nullptr;
  // Starts at 1 for the copy about to be shown: three already active make a peak of 4.
  int32_t inUse = 1;
  // Runs through the whole pool even after finding a free copy, because the active ones must all
  // be counted.
  for (auto& instance : pools[pool]) {
    if (!instance) continue;
    if (!instance->activeSelf())
      item = instance.get();
    else
      ++inUse;
  }
  if (!item) item = GetInstance(pool);
  if (!item) return nullptr;
  peaks[pool] = std::max(peaks[pool], inUse);
  item->transform().SetPosition(pos);
  item->SetActive(true);
  return item;
}

int32_t EffectControl::PoolSize(std::string_view name) const {
  const int pool = PoolIndex(name);
  return pool < 0 ? 0 : static_cast<int32_t>(pools[static_cast<size_t>(pool)].size());
}

int32_t EffectControl::PeakInUse(std::string_view name) const {
  const int pool = PoolIndex(name);
  return pool < 0 ? 0 : peaks[static_cast<size_t>(pool)];
}

}  // namespace NewGame
