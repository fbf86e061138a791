#pragma once

#include "engine/scene/Component.h"

namespace NewGame {

/// Deactivates a pooled effect once it has played, which hands it back to its pool.
class EffectLifetime : public engine::Component {
  NG_OBJECT(EffectLifetime, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("seconds", seconds);
  }

  /// Game seconds the effect stays active each time it is shown.
  float seconds = 1;

 protected:
  void OnEnabled() override { remaining = seconds; }
  void Update() override;

 private:
  // RUN TIME PROPERTIES FOLLOW
  float remaining = 0;
};

}  // namespace NewGame
