#include "engine/ui/Text.h"

#include "engine/data/TypeRegistry.h"

namespace engine {

NG_REGISTER(Text)

void Text::SetText(std::string_view text) {
  if (text_ == text) return;
  text_.assign(text);  // keeps the buffer: a counter shown every frame allocates nothing
  SetVerticesDirty();
}

}  // namespace engine
