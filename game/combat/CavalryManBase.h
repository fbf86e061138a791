#pragma once

#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"

#include <vector>

namespace NewGame {

/// Sits on a rider. Its authoring command "set exclude collision" makes every collider of the rider
/// ignore the horses' layer, so a rider in the saddle does not collide with its own horse.
class CavalryManBase : public engine::Component {
  NG_OBJECT(CavalryManBase, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("colliders", colliders);
  }

  /// Collects the active colliders on this object and below and sets each one's excluded layers to
  /// exactly "HorsePhysics".
  void setExcludeCollision();

  // CONFIGURATION PROPERTIES FOLLOW
  std::vector<engine::Ref<engine::Collider>> colliders;
};

/// The player's and the enemy riders' man in the saddle.
class DedazaVaduderMan : public CavalryManBase {
  NG_OBJECT(DedazaVaduderMan, CavalryManBase)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
  }
};

}  // namespace NewGame
