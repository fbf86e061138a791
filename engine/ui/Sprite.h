#pragma once

#include "engine/core/Math.h"
#include "engine/data/Asset.h"
#include "engine/data/Fields.h"

#include <string>

namespace engine {

/// A picture for interface images: the texture file it comes from and its own size in pixels.
class Sprite : public Asset {
  NG_OBJECT(Sprite, Asset)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("texture", texture);
    v("width", width);
    v("height", height);
  }
  void OnLoaded() override;

  /// Resource path of the picture's texture (drawing is done by the window).
  std::string texture;
  float width = 100;
  float height = 100;
};

}  // namespace engine
