#pragma once

#include "engine/core/Math.h"
#include "engine/data/Asset.h"

namespace engine {

/// How a surface looks: for now a base colour, which the window draws with simple lighting.
class Material : public Asset {
  NG_OBJECT(Material, Asset)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("color", color);
  }

  Color color = Color::white();
};

}  // namespace engine
