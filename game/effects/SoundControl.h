#pragma once

#include "engine/scene/Component.h"

namespace NewGame {

/// The place for the game's sound control; it plays nothing yet.
class SoundControl : public engine::Component {
  NG_OBJECT(SoundControl, engine::Component)
};

}  // namespace NewGame
