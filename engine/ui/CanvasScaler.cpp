#include "engine/ui/CanvasScaler.h"

#include "engine/data/TypeRegistry.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {

NG_REGISTER(CanvasScaler)

void CanvasScaler::SetMatchWidthOrHeight(float match) {
  matchWidthOrHeight_ = std::isfinite(match) ? std::clamp(match, 0.0f, 1.0f) : 0.0f;
  Apply();
}

float CanvasScaler::ScaleFactorFor(Vector2 screenSize) const {
  if (referenceResolution_.x <= 0 || referenceResolution_.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0)
    return 1;
  // Blending the logarithms makes a 2x wider and 2x taller screen meet at the same factor either way.
  float logWidth = std::log2(screenSize.x / referenceResolution_.x);
  float logHeight = std::log2(screenSize.y / referenceResolution_.y);
  float match = std::clamp(matchWidthOrHeight_, 0.0f, 1.0f);
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void CanvasScaler::Apply() {
  if (auto* canvas = GetComponent<Canvas>()) canvas->FitToScreen();
}

void CanvasScaler::Wake() { Apply(); }
void CanvasScaler::OnEnabled() { Apply(); }

}  // namespace engine
