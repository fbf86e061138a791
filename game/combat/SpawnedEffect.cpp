/*
 * Swells an object over game time, then destroys or deactivates it. Enabling restarts the clock
 * and takes the current scale as the start, so the original scale is put back at the end;
 * otherwise a reused copy would start out swollen.
 */
#include "game/combat/SpawnedEffect.h"

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace NewGame {

NG_REGISTER(SpawnedEffect)

void SpawnedEffect::OnEnabled() {
  elapsed = 0;
  startScale = transform().localScale();
}

void SpawnedEffect::Update() {
  elapsed += time().deltaTime;
  // A duration of 0 or less skips the division and counts as finished.
  const float t = seconds > 0 ? engine::Clamp01(elapsed / seconds) : 1.0f;
  transform().SetLocalScale(startScale * engine::Lerp(1.0f, endScale, t));
  if (elapsed < seconds) return;
  transform().SetLocalScale(startScale);
  if (destroyWhenDone)
    scene().Destroy(object());
  else
    object().SetActive(false);
}

}  // namespace NewGame
