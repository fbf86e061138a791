#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace NewGame {

/// Simple level content: completes the level above it a fixed time after the level starts, so that
/// a level plays to its end without a player.
class TimedLevelEnd : public engine::Component {
  NG_OBJECT(TimedLevelEnd, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("seconds", seconds);
  }

  /// Game seconds from the level's start to its completion.
  float seconds = 3;

 protected:
  void Start() override;

 private:
  engine::Routine CompleteLater();
};

}  // namespace NewGame
