#include "game/effects/GroundImpact.h"

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace NewGame {

NG_REGISTER(GroundImpact)

void GroundImpact::Start() {
  // Every soldier's hips and spine carry one: the registry spares a scene search for each.
  const auto& pools = scene().Registered<EffectControl>();
  if (!pools.empty()) effects = static_cast<EffectControl*>(pools.front());
}

void GroundImpact::OnCollision(const engine::Collision& collision) {
  // Bodies bumping bodies (soldiers, horses) are the fight's business; only what stands still raises dust.
  if (collision.rigidbody || collision.contacts.empty()) return;
  if (collision.relativeVelocity.magnitude() < minimumSpeed) return;
  const engine::ContactPoint& contact = collision.contacts.front();
  Show(contact.point, contact.normal);
}

void GroundImpact::OnTrigger(engine::Collider& other) {
  if (!fromTriggers || other.isTrigger || other.attachedRigidbody()) return;
  const engine::RigidBody* body = object().GetComponent<engine::RigidBody>();
  if (!body || body->velocity().magnitude() < minimumSpeed) return;
  // A trigger has no contact point: the nearest point of what it entered, facing up.
  Show(other.ClosestPoint(transform().position()), engine::Vector3::up());
}

void GroundImpact::Show(engine::Vector3 point, engine::Vector3 normal) {
  const double now = time().time;
  if (now - lastShown < cooldown) return;
  EffectControl* pool = effects.get();
  if (!pool || effect.empty()) return;
  engine::SceneObject* puff = pool->SetWorld(effect, point);
  if (!puff) return;
  puff->transform().SetRotation(engine::Quaternion::FromToRotation(engine::Vector3::up(), normal));
  lastShown = now;
  ++shown_;
}

}  // namespace NewGame
