#pragma once

#include "engine/scene/Component.h"
#include "game/combat/EnemyBase.h"
#include "game/loop/Level.h"

#include <vector>

namespace NewGame {

/// Watches a level's enemies and completes the level, every frame, once none is left alive.
class EnemyManager : public engine::Component {
  NG_OBJECT(EnemyManager, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("enemies", enemies);
    v("level", level);
  }

  /// Replaces `enemies` with every active enemy on this object and below.
  void Start() override;
  void Update() override;

  /// The level's enemies as found at start; entries read null once destroyed.
  const std::vector<engine::Ref<EnemyBase>>& Enemies() const { return enemies; }
  /// Enemies that exist and are not dead: what is left to beat.
  int LivingCount() const;

  // CONFIGURATION PROPERTIES FOLLOW
  std::vector<engine::Ref<EnemyBase>> enemies;
  engine::Ref<Level> level;
};

}  // namespace NewGame
