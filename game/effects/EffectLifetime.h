#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace NewGame {

/// How long an effect plays each time it is shown. A pooled copy is deactivated when done,
/// which hands it back to its pool; a one-shot copy placed where something happened destroys
/// itself. On the way it may swell from its authored scale to `endScale` times that.
class EffectLifetime : public engine::Component {
  NG_OBJECT(EffectLifetime, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("seconds", seconds);
    v("endScale", endScale);
    v("destroyWhenDone", destroyWhenDone);
  }

  /// Game seconds the effect stays active each time it is shown.
  float seconds = 1;
  /// Scale at the end, as a multiple of the scale it started with; 1 leaves the scale alone.
  float endScale = 1;
  /// Destroys the object when done; otherwise deactivates it.
  bool destroyWhenDone = false;

 protected:
  void OnEnabled() override;
  void Update() override;

 private:
  // RUN TIME PROPERTIES FOLLOW
  float elapsed = 0;
  engine::Vector3 startScale = engine::Vector3::one();
};

}  // namespace NewGame
