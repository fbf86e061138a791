/*
 * Eases one shared heading towards the stick and turns the listed bodies about the pivot by the
 * same step, while each update keeps the pivot upright.
 */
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
  // A stick at (0.05, 0.05) is about 0.07 long, so it lets the heading go and moves no body.
  if (input.magnitude() < 0.1f) {
    _turn.ease.Release();
    return;
  }

  // Forward input is 0 degrees, right is -90: a positive heading turns the formation counter-clockwise
  // seen from above.
  const float step = _turn.Step(std::atan2(-input.x, input.y) * engine::Rad2Deg, rotationLerpSpeed,
                                time().deltaTime, time().fixedTime);
  // One sine and cosine serve every body, so the formation keeps its shape.
  const float c = std::cos(step);
  const float s = std::sin(step);
  for (const auto& entry : pidRigidbodies)
    if (engine::RigidBody* body = entry.get())
      body->MovePosition(FormationTurn::Turned(body->position(), pivot->position(), c, s));
}

}  // namespace NewGame
