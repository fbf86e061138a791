#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace NewGame {

/// A one-shot effect copied into the level where something happened: it swells from its authored
/// scale to `endScale` times that over `seconds` of game time, then removes itself (or only
/// deactivates, for a copy someone means to reuse).
class SpawnedEffect : public engine::Component {
  NG_OBJECT(SpawnedEffect, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("seconds", seconds);
    v("endScale", endScale);
    v("destroyWhenDone", destroyWhenDone);
  }

  /// Game seconds the effect plays.
  float seconds = 0.5f;
  /// Scale at the end, as a multiple of the scale it started with.
  float endScale = 2;
  /// Destroys the object when done; otherwise deactivates it.
  bool destroyWhenDone = true;

 protected:
  void OnEnabled() override;
  void Update() override;

 private:
  // RUN TIME PROPERTIES FOLLOW
  float elapsed = 0;
  engine::Vector3 startScale = engine::Vector3::one();
};

}  // namespace NewGame
