#include "game/effects/EffectLifetime.h"

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"

namespace NewGame {

NG_REGISTER(EffectLifetime)

void EffectLifetime::Update() {
  remaining -= time().deltaTime;
  if (remaining <= 0) object().SetActive(false);
}

}  // namespace NewGame
