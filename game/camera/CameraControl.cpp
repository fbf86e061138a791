#include "game/camera/CameraControl.h"

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"

#include <cmath>

namespace NewGame {

NG_REGISTER(CameraControl)

namespace {
constexpr float kShakeSeconds = 0.15f;
constexpr engine::Vector3 kShakeStrength{0.2f, 0.2f, 0.2f};
constexpr int kShakeVibrato = 5;
constexpr float kShakeRandomness = 90;  // degrees
}  // namespace

void CameraControl::Initialize() {
  cameraController = std::make_unique<Vantor::CameraController>(*mainCamera, transform(), true);
  cameraController->Stiffness = stiffness;
  forward = transform().forward();
}

void CameraControl::StartLevel(Level& startedLevel) {
  points.clear();
  level = &startedLevel;
  UpdateCameraController();
  engine::Deref(cameraController.get()).Converge();
}

void CameraControl::UpdateCameraController() {
  if (!level) return;
  points.clear();
  engine::Deref(cameraController.get()).FitByMove(forward, 0, 0, 0, 0, points);
}

void CameraControl::Update() {
  if (!cameraController) return;
  UpdateCameraController();
  // The controller moves stiffness * dt of the way each frame, which overshoots once that passes 1
  // (slow frames) and soon spins the view round; the same ease as a decay never passes its goal.
  const float k = cameraController->Stiffness;
  const float dt = time().deltaTime;
  cameraController->ManualUpdate(k > 0 ? (1 - std::exp(-k * dt)) / k : dt);
}

void CameraControl::Shake() { ShakeCamera(kShakeSeconds, kShakeStrength, kShakeVibrato); }

void CameraControl::OnDisabled() { EndShake(); }

// The shake is linked to this component and would die with it silently, leaving the camera off centre.
void CameraControl::OnDestroyed() { EndShake(); }

void CameraControl::EndShake() {
  if (!shakeTweener || !shakeTweener->active()) return;
  // Completing writes the camera's position; a camera already gone has nothing to put back.
  if (mainCamera)
    shakeTweener->Complete();
  else
    shakeTweener->Kill();
}

void CameraControl::ShakeCamera(float duration, engine::Vector3 strength, int vibrato) {
  if (shakeTweener) shakeTweener->Complete();
  engine::Transform& shaken = mainCamera->transform();
  shakeTweener = engine::Tweens::ShakeLocalPosition(shaken, duration, strength, vibrato, kShakeRandomness, false, true);
  // The tween is linked to this component, so `this` outlives it; a small capture keeps the
  // callback off the heap.
  shakeTweener->OnComplete([this] {
    if (mainCamera) mainCamera->transform().SetLocalPosition(engine::Vector3::zero());
  });
  shakeTweener->SetLink(*this);
}

}  // namespace NewGame
