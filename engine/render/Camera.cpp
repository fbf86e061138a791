/*
 * Converts between world points and screen pixels for a perspective view, and picks a scene's main
 * camera. The projections share one model: the transform's pose, the tangent of half the vertical
 * field of view, and the aspect that scales it horizontally. Enabling and disabling keep the
 * scene's RenderSystem in step with the live cameras. Pixel sizes come from the engine's screen,
 * or from fixed portrait defaults when the scene has no engine.
 */
#include "engine/render/Camera.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Scene.h"

#include <cmath>

namespace engine {

NG_REGISTER(Camera)

namespace {
constexpr int kDefaultWidth = 1080;
constexpr int kDefaultHeight = 1920;
}  // namespace

void Camera::SetFieldOfView(float degrees) {
  if (!std::isfinite(degrees)) {
    Log::Warning("Camera on {0}: field of view is not a number; kept {1}", object().name(), fieldOfView_);
    return;
  }
  fieldOfView_ = degrees;
}

void Camera::OnEnabled() { scene().System<RenderSystem>().Add(*this); }

void Camera::OnDisabled() {
  if (auto* system = scene().FindSystem<RenderSystem>()) system->Remove(*this);
}

int Camera::pixelWidth() const { return scene().hasEngine() ? engine().screen().width : kDefaultWidth; }
int Camera::pixelHeight() const { return scene().hasEngine() ? engine().screen().height : kDefaultHeight; }

float Camera::aspect() const {
  // Zero or a negative override counts as unset, so the pixel size decides: the defaults give 1080
  // / 1920 = 0.5625.
  if (aspectOverride_ > 0) return aspectOverride_;
  int h = pixelHeight();
  return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Transform& t = transform();
  // Undoing the camera's rotation on the offset gives camera axes, where z is the depth.
  Vector3 local = Quaternion::Inverse(t.rotation()) * (world - t.position());
  float tanV = std::tan(fieldOfView_ * 0.5f * Deg2Rad);
  float tanH = tanV * aspect();
  // Dividing by depth times tangent puts the view's edges at -1 and 1: at 60 degrees and depth 10
  // the top edge is y = 5.77, so ndcY is 1 and maps to the full pixel height.
  float ndcX = local.x / (local.z * tanH);
  float ndcY = local.y / (local.z * tanV);
  return {(ndcX + 1) * 0.5f * static_cast<float>(pixelWidth()), (ndcY + 1) * 0.5f * static_cast<float>(pixelHeight()),
          local.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const Transform& t = transform();
  float tanV = std::tan(fieldOfView_ * 0.5f * Deg2Rad);
  float tanH = tanV * aspect();
  // Reverses the mapping in WorldToScreenPoint: with a width of 1080, x = 540 gives 0, the centre
  // column.
  float ndcX = screen.x / static_cast<float>(pixelWidth()) * 2 - 1;
  float ndcY = screen.y / static_cast<float>(pixelHeight()) * 2 - 1;
  Vector3 local{ndcX * tanH * screen.z, ndcY * tanV * screen.z, screen.z};
  return t.position() + t.rotation() * local;
}

Vector3 Camera::ScreenPointToRayDirection(Vector2 screen) const {
  float tanV = std::tan(fieldOfView_ * 0.5f * Deg2Rad);
  float tanH = tanV * aspect();
  float ndcX = screen.x / static_cast<float>(pixelWidth()) * 2 - 1;
  float ndcY = screen.y / static_cast<float>(pixelHeight()) * 2 - 1;
  // Any positive depth would give the same direction once normalized, so 1 stands in for it.
  return (transform().rotation() * Vector3{ndcX * tanH, ndcY * tanV, 1}).normalized();
}

Camera* Camera::main(const Scene& scene) {
  if (!scene.running()) {
    auto cameras = scene.FindAll<Camera>();
    for (Camera* camera : cameras)
      if (camera->isMain) return camera;
    return cameras.empty() ? nullptr : cameras.front();
  }
  Camera* first = nullptr;
  for (Component* c : scene.Registered<Camera>()) {
    if (!c->isActiveAndEnabled()) continue;
    auto* camera = static_cast<Camera*>(c);
    if (camera->isMain) return camera;
    // Held as the fallback while the loop still looks for a camera marked main.
    if (!first) first = camera;
  }
  return first;
}

Camera* Camera::main() {
  Engine* current = Engine::Current();
  return current ? main(current->scene()) : nullptr;
}

}  // namespace engine
