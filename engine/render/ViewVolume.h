#pragma once

#include "engine/core/Math.h"

#include <array>

namespace engine {

/// What a perspective view takes in, for deciding per shape whether it is drawn and how finely:
/// the four side planes and the near plane of the view, and how many pixels a unit spans at unit depth.
class ViewVolume {
 public:
  /// A camera at `eye` turned by `rotation`, looking along its +z with y up; field of view in degrees
  /// (vertical), aspect = width / height, the screen `pixelHeight` pixels high.
  ViewVolume(Vector3 eye, Quaternion rotation, float fovDegrees, float aspect, float nearPlane, float pixelHeight);

  /// Whether any part of the ball around `center` may be in view.
  bool Touches(Vector3 center, float radius) const;
  /// About how many pixels a thing `diameter` across at `center` spans on the screen; a thing at
  /// or behind the eye counts as very large.
  float PixelsAcross(Vector3 center, float diameter) const;

 private:
  Vector3 eye_, forward_;
  // Inward normals through the eye (left, right, bottom, top); the near plane is `near_` along forward.
  std::array<Vector3, 4> sides_;
  float near_;
  float pixelsPerUnit_;
};

/// Detail levels of a round mesh: 0 the finest. Small on the screen, a coarse mesh looks the same
/// and costs a software rasteriser far less (every triangle is set up, however few pixels it covers).
constexpr int kDetailLevels = 3;
int DetailLevelFor(float pixelsAcross);

}  // namespace engine
