#include "game/loop/GameSettings.h"

#include "engine/data/TypeRegistry.h"

namespace NewGame {

NG_REGISTER(GameSettings)

}  // namespace NewGame
