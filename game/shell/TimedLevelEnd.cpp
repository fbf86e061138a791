/*
 * Waits `seconds` in a routine begun at Start, then looks up the enclosing Level and
 * force-completes it.
 */
#include "game/shell/TimedLevelEnd.h"

#include "engine/data/TypeRegistry.h"
#include "game/shell/Level.h"

namespace NewGame {

NG_REGISTER(TimedLevelEnd)

void TimedLevelEnd::Start() { StartRoutine(CompleteLater()); }

engine::Routine TimedLevelEnd::CompleteLater() {
  co_await engine::Seconds(seconds);
  engine::Deref(GetComponentInParent<Level>()).ForceComplete();
}

}  // namespace NewGame
