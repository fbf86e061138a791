/*
 * Registers the sprite type and, after loading, raises negative sizes to 0, logging the file's
 * values before they are overwritten.
 */
#include "engine/ui/Sprite.h"

#include "engine/core/Log.h"
#include "engine/data/TypeRegistry.h"

#include <algorithm>

namespace engine {

NG_REGISTER(Sprite)

void Sprite::OnLoaded() {
  if (width < 0 || height < 0) {
    Log::Warning("Sprite '{0}': negative size {1} x {2} in its file, using 0", path(), width, height);
    width = std::max(width, 0.0f);
    height = std::max(height, 0.0f);
  }
}

}  // namespace engine
