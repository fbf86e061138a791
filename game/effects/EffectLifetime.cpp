/*
 * Counts game time from each activation and then ends the object by deactivating or destroying it.
 */
#include "game/effects/EffectLifetime.h"

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace NewGame {

NG_REGISTER(EffectLifetime)

void EffectLifetime::OnEnabled() {
  elapsed = 0;
  startScale = transform().localScale();
}

void EffectLifetime::Update() {
  elapsed += time().deltaTime;
  const bool swells = endScale != 1;
  if (swells) {
    // With seconds 2 and endScale 3, one second in gives t 0.5 and twice the starting scale; a
    // seconds of 0 jumps to the end.
    const float t = seconds > 0 ? engine::Clamp01(elapsed / seconds) : 1.0f;
    transform().SetLocalScale(startScale * engine::Lerp(1.0f, endScale, t));
  }
  if (elapsed < seconds) return;
  // A copy shown again starts from the scale it was authored with.
  if (swells) transform().SetLocalScale(startScale);
  if (destroyWhenDone)
    scene().Destroy(object());
  else
    object().SetActive(false);
}

}  // namespace NewGame
