#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

#include <memory>

namespace engine {

/// A picture on the canvas, tinted by its colour.
class Image : public Graphic {
  NG_OBJECT(Image, Graphic)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("sprite", sprite_);
  }

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite);
  /// Sizes the rectangle to the sprite's own size; nothing without a sprite.
  void SetNativeSize();

 private:
  std::shared_ptr<Sprite> sprite_;
};

}  // namespace engine
