#pragma once

#include "engine/ui/Graphic.h"

#include <string>

namespace engine {

/// A line of interface text in its colour. The window draws the glyphs; hit testing uses the rectangle.
class Text : public Graphic {
  NG_OBJECT(Text, Graphic)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("text", text_);
    v("fontSize", fontSize);
  }

  const std::string& text() const { return text_; }
  void SetText(std::string text);

  /// Glyph height in canvas units.
  float fontSize = 40;

 private:
  std::string text_;
};

}  // namespace engine
