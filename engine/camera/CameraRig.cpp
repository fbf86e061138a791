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

bool CameraRig::DesiredPosition(Vector3& position) const {
  Camera* cam = ResolveCamera();
  TargetGroup* group = targetGroup.get();
  if (!cam || !group) return false;
  Vector3 center;
  float radius = 0;
  if (!group->BoundingSphere(center, radius)) return false;
  // The sphere fits when its radius subtends half of the narrower field of view.
  float verticalHalf = cam->fieldOfView() * 0.5f * Deg2Rad;
  float horizontalHalf = std::atan(std::tan(verticalHalf) * cam->aspect());
  float halfAngle = std::min(verticalHalf, horizontalHalf);
  float distance = radius * (1 + margin) / std::max(std::sin(halfAngle), 1e-3f);
  distance = std::max(distance, minimumDistance);
  position = center - cam->transform().forward() * distance;
  return true;
}

void CameraRig::Snap() {
  Vector3 target;
  if (Camera* cam = ResolveCamera(); cam && DesiredPosition(target)) {
    cam->transform().SetPosition(target);
    velocity_ = Vector3::zero();
  }
}

void CameraRig::LateUpdate() {
  Camera* cam = ResolveCamera();
  Vector3 target;
  if (!cam || !DesiredPosition(target)) return;
  Vector3 now = cam->transform().position();
  cam->transform().SetPosition(SmoothDamp(now, target, velocity_, smoothTime, time().deltaTime));
}

}  // namespace engine
