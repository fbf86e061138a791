#include "engine/ui/Text.h"

#include "engine/data/TypeRegistry.h"

namespace engine {

NG_REGISTER(Text)

void Text::SetText(std::string text) {
  if (text_ == text) return;
  text_ = std::move(text);
  SetVerticesDirty();
}

}  // namespace engine
