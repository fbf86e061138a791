/*
 * Swaps an image's sprite and can resize its rectangle to match, marking the element dirty so that
 * the next Rebuild picks the change up.
 */
#include "engine/ui/Image.h"

#include "engine/data/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

NG_REGISTER(Image)

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
  if (sprite_ == sprite) return;
  sprite_ = std::move(sprite);
  SetMaterialDirty();
  SetVerticesDirty();
}

void Image::SetNativeSize() {
  if (!sprite_) return;
  rectTransform().SetSizeWithCurrentAnchors({sprite_->width, sprite_->height});
  SetVerticesDirty();
}

}  // namespace engine
