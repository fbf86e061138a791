#include "game/combat/CavalryBase.h"

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"

#include <cmath>

namespace NewGame {

NG_REGISTER(Cavalry)

void CavalryBase::Update() {
  if (engine::Transform* pivot = rotationAxisTransform.get())
    pivot->SetRotation(engine::Quaternion::Euler(0, pivot->eulerAngles().y, 0));
}

void CavalryBase::RotatePidRigidbodies(engine::Vector2 input) {
  engine::Transform* pivot = rotationAxisTransform.get();
  if (!pivot || pidRigidbodies.empty() || input.magnitude() < 0.1f) return;

  // Forward input is 0 degrees, right is -90: a positive heading turns the formation counter-clockwise
  // seen from above.
  const float target = std::atan2(-input.x, input.y) * engine::Rad2Deg;
  const float difference = engine::DeltaAngle(_currentRotationAngle, target);
  // The physics step, not the frame time: the rate is per second of physics time whoever calls.
  const float t = engine::Clamp01(rotationLerpSpeed * time().fixedDeltaTime);
  const float previous = _currentRotationAngle;
  _currentRotationAngle = previous + t * difference;

  const float step = (_currentRotationAngle - previous) * engine::Deg2Rad;
  const float c = std::cos(step);
  const float s = std::sin(step);
  for (const auto& entry : pidRigidbodies) {
    engine::RigidBody* body = entry.get();
    if (!body) continue;
    const engine::Vector3 p = body->position();
    const engine::Vector3 a = pivot->position();
    const float dx = p.x - a.x;
    const float dz = p.z - a.z;
    body->MovePosition({a.x + c * dx - s * dz, p.y, a.z + s * dx + c * dz});
  }
}

}  // namespace NewGame
