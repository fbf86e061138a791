/*
 * Decides whether a failure may still replace the level's state; a completion stands.
 */
#include "game/loop/Level.h"

#include "engine/data/TypeRegistry.h"

namespace NewGame {

NG_REGISTER(Level)

bool Level::TryFailed() {
  if (IsInfinite || currentState == State::Completed) return false;
  currentState = State::Failed;
  return true;
}

}  // namespace NewGame
