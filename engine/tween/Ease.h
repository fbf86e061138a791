#pragma once

namespace engine {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad };

/// The eased fraction of a tween at fraction t of its duration (t in 0..1).
float Evaluate(Ease ease, float t);

}  // namespace engine
