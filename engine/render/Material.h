#pragma once

#include "engine/core/Math.h"
#include "engine/data/Asset.h"

namespace engine {

/// How a surface looks: a base colour lit by the sun and the sky, or drawn as it is.
class Material : public Asset {
  NG_OBJECT(Material, Asset)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("color", color);
    v("unlit", unlit);
    v("pattern", pattern);
    v("tintsWholeModel", tintsWholeModel);
  }

  enum class Pattern { None = 0, Lawn = 1 };

  Color color = Color::white();
  /// Drawn in its own colour without light (sparks, confetti).
  bool unlit = false;
  /// A world-space surface pattern: the lawn's mown stripes show the ground moving under the rider.
  Pattern pattern = Pattern::None;
  /// On a character skin: every part is multiplied by this colour, also the parts with colours of
  /// their own, so one material darkens a whole body (the dead look).
  bool tintsWholeModel = false;
};

}  // namespace engine
