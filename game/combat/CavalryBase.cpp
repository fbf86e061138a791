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
  if (!pivot || pidRigidbodies.empty()) return;
  if (input.magnitude() < 0.1f) {
    _ease.Release();
    return;
  }

  // Forward input is 0 degrees, right is -90: a positive heading turns the formation counter-clockwise
  // seen from above.
  _ease.Step(std::atan2(-input.x, input.y) * engine::Rad2Deg, rotationLerpSpeed, time().deltaTime);
  _currentRotationAngle = _ease.heading;

  // A move waits for the next physics step; on a frame without one the bodies still stand where the
  // last step left them, so the turn is measured from the heading they had then.
  if (time().fixedTime != _movedAtFixedTime) _bodiesAngle = _movedAngle;
  const float step = (_currentRotationAngle - _bodiesAngle) * engine::Deg2Rad;
  _movedAngle = _currentRotationAngle;
  _movedAtFixedTime = time().fixedTime;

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
