#pragma once

#include "engine/scene/Component.h"

namespace Vantor::HyperCasual {

/// Reports level progress and play time of a marketing test build.
class CpiTestKit : public engine::Component {
  NG_OBJECT(CpiTestKit, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
  }

  /// Called by the game when a level begins.
  void OnLevelStart();
  /// Called by the game when a level ends; justLooped is true after the last level of the table.
  void OnLevelEnd(bool justLooped);
};

}  // namespace Vantor::HyperCasual
