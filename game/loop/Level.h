#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace NewGame {

/// The root of a level template: holds the outcome of one attempt at the level, which the game loop
/// watches once per frame and level content sets (the enemy manager completes it, the player's death
/// fails it). The level never changes its own state.
class Level : public engine::Component {
  NG_OBJECT(Level, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("IsInfinite", IsInfinite);
  }

  enum class State : int32_t { Playing = 0, Completed = 1, Failed = 2 };

  /// Such a level cannot be failed through TryFailed.
  bool IsInfinite = false;

  State CurrentState() const { return currentState; }
  void SetCurrentState(State state) { currentState = state; }

  void ForceComplete() { currentState = State::Completed; }
  void ForceFailed() { currentState = State::Failed; }
  /// Fails the level unless it is infinite or already completed; true when it is now failed.
  bool TryFailed();
  /// The game loop calls this right after placing the level; the base level has nothing to set up.
  void Initialize() {}
  /// A hook for level content that takes the stick's input; the base level ignores it.
  void ReceiveInput(engine::Vector2 input) {}

 private:
  // RUN TIME PROPERTIES FOLLOW
  State currentState = State::Playing;
};

}  // namespace NewGame
