/*
 * Turns the body's movement since the last frame into leg swing, and its height into hops and
 * landings. Start must have found a body first, as Update measures from the position it recorded.
 */
#include "game/look/GallopLegs.h"

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace NewGame {

NG_REGISTER(GallopLegs)

void GallopLegs::Start() {
  effects = scene().FindFirst<EffectControl>();
  if (engine::Transform* t = body.get()) {
    last = t->position();
    restHeight = last.y;
    started = true;
  }
}

void GallopLegs::Update() {
  engine::Transform* t = body.get();
  engine::SkinnedMeshRenderer* legs = skin.get();
  const float dt = time().deltaTime;
  if (!t || !legs || !started || dt <= 0) return;
  const engine::Vector3 now = t->position();
  // Horizontal distance only, so a hop straight up does not turn the legs.
  const float ground = std::hypot(now.x - last.x, now.z - last.z);
  last = now;
  // In radians: 1.2 units at a strideLength of 2.4 add half a turn.
  legs->swingCycle = std::fmod(legs->swingCycle + ground / std::max(strideLength, 0.1f) * 6.2831853f, 6.2831853f);
  const float wanted = engine::Clamp01(ground / dt / std::max(fullSwingSpeed, 0.1f));
  // Eased, so a stop does not freeze the legs mid-stride.
  legs->swingAmount += (wanted - legs->swingAmount) * engine::Clamp01(dt * 8);

  // The resting height follows the body down (it settles after a fall), never up.
  restHeight = std::min(restHeight + dt * 0.05f, std::max(restHeight - dt * 2, now.y));
  if (!inAir && now.y > restHeight + hopHeight) inAir = true;
  // Landing needs a lower height than take-off, 0.1 against 0.25 by default, so hovering near one
  // threshold does not repeat the dust.
  if (inAir && now.y < restHeight + hopHeight * 0.4f) {
    inAir = false;
    if (EffectControl* pool = effects.get(); pool && !dustEffect.empty())
      pool->SetWorld(dustEffect, {now.x, 0.05f, now.z});
  }
}

}  // namespace NewGame
