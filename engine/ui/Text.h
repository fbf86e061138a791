#pragma once

#include "engine/ui/Graphic.h"

#include <string>
#include <string_view>

namespace engine {

/// Where a line sits across its rectangle; it is always centred on the rectangle's height.
enum class TextAlignment { Left, Center, Right };

/// A line of interface text in its colour, with an optional outline so it reads over the world.
/// The window draws the glyphs; hit testing uses the rectangle.
class Text : public Graphic {
  NG_OBJECT(Text, Graphic)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("text", text_);
    v("fontSize", fontSize);
    v("alignment", alignment);
    v("outlineColor", outlineColor);
    v("outlineWidth", outlineWidth);
  }

  const std::string& text() const { return text_; }
  void SetText(std::string_view text);

  /// Glyph height in canvas units.
  float fontSize = 40;
  TextAlignment alignment = TextAlignment::Center;
  Color outlineColor{0.08f, 0.07f, 0.1f, 0.9f};
  /// Canvas units; 0 draws no outline.
  float outlineWidth = 0;

 private:
  std::string text_;
};

}  // namespace engine
