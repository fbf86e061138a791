#include "game/effects/SoundControl.h"

#include "engine/data/TypeRegistry.h"

namespace NewGame {

NG_REGISTER(SoundControl)

}  // namespace NewGame
