#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class SceneObject;
}

namespace NewGame {

/// Pools of ready-made effect objects, one pool per effect template, looked up by the template's
/// name. Instances live under this component's object; an inactive one is free, an active one in use.
/// The pool never takes an instance back: it is free again once something (usually the effect
/// itself, when it has played) deactivates it. Copies of one-shot effects are kept too: they
/// deactivate when done instead of destroying themselves.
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
  void Reserve(std::string_view name, int32_t count);
  /// Run as a level loads, when making copies costs no frame of play: gives every pool at least
  /// `minimum` free instances, and half as many again as it ever had in use at once, so the blows of
  /// the level take their effects without making any.
  void PrepareForLevel(int32_t minimum);
  /// Activates a free instance at a world position (a new one when all are in use); null for an unknown name.
  engine::SceneObject* SetWorld(std::string_view name, engine::Vector3 pos);

  /// Instances of the effect, free or not; and the most that were ever in use at once.
  int32_t PoolSize(std::string_view name) const;
  int32_t PeakInUse(std::string_view name) const;

 private:
  int PoolIndex(std::string_view name) const;
  engine::SceneObject* GetInstance(size_t pool);

  // RUN TIME PROPERTIES FOLLOW
  std::vector<std::vector<engine::Ref<engine::SceneObject>>> pools;
  std::vector<int32_t> peaks;
};

}  // namespace NewGame
