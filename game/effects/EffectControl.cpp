#include "game/effects/EffectControl.h"

#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"

namespace NewGame {

NG_REGISTER(EffectControl)

namespace {
const engine::SceneObject* TemplateRoot(const std::shared_ptr<engine::Prefab>& prefab) {
  return prefab ? prefab->root() : nullptr;
}
}  // namespace

void EffectControl::Initialize() {
  for (size_t i = 0; i < prefabs.size(); ++i) pools.emplace_back();
}

std::vector<engine::Ref<engine::SceneObject>>* EffectControl::GetPool(const std::string& name) {
  for (size_t i = 0; i < prefabs.size() && i < pools.size(); ++i) {
    const engine::SceneObject* root = TemplateRoot(prefabs[i]);
    if (root && root->name() == name) return &pools[i];
  }
  return nullptr;
}

engine::SceneObject* EffectControl::GetInstance(const std::string& name) {
  auto* pool = GetPool(name);
  if (!pool) return nullptr;
  for (auto& prefab : prefabs) {
    const engine::SceneObject* root = TemplateRoot(prefab);
    if (!root || root->name() != name) continue;
    engine::SceneObject& instance = scene().Instantiate(*root, &transform());
    instance.SetName(name);
    pool->push_back(instance);
    return &instance;
  }
  return nullptr;
}

void EffectControl::Reserve(const std::string& name, int32_t count) {
  if (!GetPool(name)) return;
  for (int32_t i = 0; i < count; ++i)
    if (engine::SceneObject* instance = GetInstance(name)) instance->SetActive(false);
}

engine::SceneObject* EffectControl::SetWorld(const std::string& name, engine::Vector3 pos) {
  auto* pool = GetPool(name);
  if (!pool) return nullptr;
  engine::SceneObject* item = nullptr;
  for (auto& instance : *pool)
    if (instance && !instance->activeSelf()) item = instance.get();
  if (!item) item = GetInstance(name);
  item->transform().SetPosition(pos);
  item->SetActive(true);
  return item;
}

}  // namespace NewGame
