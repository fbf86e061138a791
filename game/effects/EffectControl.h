#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

namespace NewGame {

/// Pools of ready-made effect objects, one pool per effect template, looked up by the template's
/// name. Instances live under this component's object; an inactive one is free, an active one in use.
/// The pool never takes an instance back: it is free again once something (usually the effect
/// itself, when it has played) deactivates it.
class EffectControl : public engine::Component {
  NG_OBJECT(EffectControl, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("prefabs", prefabs);
  }

  /// The effect templates; the root object's name is the effect's name.
  std::vector<std::shared_ptr<engine::Prefab>> prefabs;

  /// Builds one empty pool per template; runs once before anything else here.
  void Initialize();
  /// Creates `count` inactive instances of the effect; nothing for an unknown name.
  void Reserve(const std::string& name, int32_t count);
  /// Activates a free instance at a world position (a new one when all are in use); null for an unknown name.
  engine::SceneObject* SetWorld(const std::string& name, engine::Vector3 pos);

 private:
  std::vector<engine::Ref<engine::SceneObject>>* GetPool(const std::string& name);
  engine::SceneObject* GetInstance(const std::string& name);

  // RUN TIME PROPERTIES FOLLOW
  std::vector<std::vector<engine::Ref<engine::SceneObject>>> pools;
};

}  // namespace NewGame
