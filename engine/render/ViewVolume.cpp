/*
 * Culls balls against a perspective view and picks mesh detail from their size on screen. The
 * constructor derives the planes and pixel scale once; the queries then need only dot products.
 */
#include "engine/render/ViewVolume.h"

#include <cmath>

namespace engine {

ViewVolume::ViewVolume(Vector3 eye, Quaternion rotation, float fovDegrees, float aspect, float nearPlane,
                       float pixelHeight)
    : eye_(eye), forward_(rotation * Vector3{0, 0, 1}), near_(nearPlane) {
  const float tanV = std::tan(fovDegrees * 0.5f * Deg2Rad), tanH = tanV * aspect;
  const Vector3 right = rotation * Vector3{1, 0, 0}, up = rotation * Vector3{0, 1, 0};
  // A side plane holds the eye and an edge of the view; its inward normal is across that edge.
  sides_ = {(right + forward_ * tanH).normalized(), (right * -1.0f + forward_ * tanH).normalized(),
            (up + forward_ * tanV).normalized(), (up * -1.0f + forward_ * tanV).normalized()};
  // A 90 degree view 1080 pixels high gives 540, so a 2 unit ball at depth 27 spans 40 pixels:
  // level 0. The floor prevents dividing by zero.
  pixelsPerUnit_ = pixelHeight / (2 * std::max(tanV, 1e-6f));
}

bool ViewVolume::Touches(Vector3 center, float radius) const {
  const Vector3 offset = center - eye_;
  if (Vector3::Dot(offset, forward_) < near_ - radius) return false;
  // A ball beyond a corner can pass every plane, so true means only maybe.
  for (const Vector3& side : sides_)
    if (Vector3::Dot(offset, side) < -radius) return false;
  return true;
}

float ViewVolume::PixelsAcross(Vector3 center, float diameter) const {
  const float depth = Vector3::Dot(center - eye_, forward_);
  if (depth <= 1e-3f) return 1e9f;
  return diameter * pixelsPerUnit_ / depth;
}

int DetailLevelFor(float pixelsAcross) {
  if (pixelsAcross >= 40) return 0;
  if (pixelsAcross >= 12) return 1;
  return 2;
}

}  // namespace engine
