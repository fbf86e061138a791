/*
 * Brings the three loop durations into range once the asset is loaded, so code that waits on them
 * need not test them again.
 */
#include "game/loop/GameSettings.h"

#include "engine/core/Log.h"
#include "engine/data/TypeRegistry.h"

#include <algorithm>
#include <cmath>

namespace NewGame {

NG_REGISTER(GameSettings)

void GameSettings::OnLoaded() {
  auto clamp = [&](const char* name, float& seconds) {
    // std::clamp passes NaN through, so it becomes 0 first; -2 also becomes 0, and 90 becomes 60.
    float held = std::isnan(seconds) ? 0.0f : std::clamp(seconds, 0.0f, kMaxDurationSeconds);
    if (held == seconds) return;
    engine::Log::Warning(fmt::format("GameSettings {}: \"{}\" of {} s is outside 0 to {} s; {} s is used", path(),
                                     name, seconds, kMaxDurationSeconds, held));
    seconds = held;
  };
  clamp("levelCompleteDelay", levelCompleteDelay);
  clamp("levelCompleteDuration", levelCompleteDuration);
  clamp("levelFailedDuration", levelFailedDuration);
}

}  // namespace NewGame
