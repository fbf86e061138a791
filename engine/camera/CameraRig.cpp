#include "engine/camera/CameraRig.h"

#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace engine {

NG_REGISTER(CameraRig)

Camera* CameraRig::ResolveCamera() const {
  if (Camera* c = camera.get()) return c;
  return Camera::main(scene());
}

Transform& CameraRig::Carrier(Camera& camera) {
  Transform& own = camera.transform();
  return own.parent() ? *own.parent() : own;
}

bool CameraRig::DesiredPosition(Vector3& position) const {
  Camera* cam = ResolveCamera();
  TargetGroup* group = targetGroup.get();
  if (!cam || !group) return false;
  Vector3 center;
  float radius = 0;
  if (!group->BoundingSphere(center, radius)) return false;

  const Transform* held = focus.get();
  const Vector3 anchor = held ? held->position() : center;
  const Quaternion turn = cam->transform().rotation();
  const Quaternion inverse = Quaternion::Inverse(turn);
  const float tanV = std::tan(cam->fieldOfView() * 0.5f * Deg2Rad);
  const float tanH = tanV * cam->aspect();
  // The focus is seen at depth s along the ray through its screen point (0, a): camera-local
  // (0, a * s, s) with a = the point's height on the unit-depth image plane.
  const float a = held ? (2 * Clamp01(focusScreenHeight) - 1) * tanV * 0.98f : 0.0f;
  // A sphere stays inside a frustum side when its centre keeps r * sqrt(1 + tan^2) from that plane.
  const float growV = std::sqrt(1 + tanV * tanV), growH = std::sqrt(1 + tanH * tanH);

  float depth = minimumDistance;
  for (const auto& m : group->members) {
    const Transform* t = m.target.get();
    if (!t || m.weight <= 0) continue;
    const Vector3 q = inverse * (t->position() - anchor);
    const float r = m.radius * (1 + margin);
    depth = std::max(depth, (std::abs(q.x) + r * growH) / tanH - q.z);
    depth = std::max(depth, (q.y + r * growV - tanV * q.z) / (tanV - a));
    depth = std::max(depth, (-q.y + r * growV - tanV * q.z) / (tanV + a));
  }
  if (held && focusSize > 0 && minimumFocusShare > 0) {
    // The screen shows 2 * s * tanV of height at the focus's depth.
    const float farthest = focusSize / (2 * tanV * minimumFocusShare);
    depth = std::min(depth, std::max(farthest, minimumDistance));
  }
  position = anchor - turn * Vector3{0, a * depth, depth};
  return true;
}

void CameraRig::Snap() {
  Vector3 target;
  if (Camera* cam = ResolveCamera(); cam && DesiredPosition(target)) {
    Carrier(*cam).SetPosition(target);
    current_ = target;
    hasCurrent_ = true;
    velocity_ = Vector3::zero();
  }
}

void CameraRig::LateUpdate() {
  Camera* cam = ResolveCamera();
  Vector3 target;
  if (!cam || !DesiredPosition(target)) return;
  Transform& carrier = Carrier(*cam);
  // The glide keeps its own position: whatever else nudges the carrier during the frame (the shell's
  // camera control holding it) neither slows the glide nor lasts past this frame.
  if (!hasCurrent_) current_ = carrier.position();
  hasCurrent_ = true;
  current_ = SmoothDamp(current_, target, velocity_, smoothTime, time().deltaTime);
  carrier.SetPosition(current_);
}

}  // namespace engine
