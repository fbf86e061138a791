/*
 * Registers the marker component with the type registry, without further logic.
 */
#include "game/ui/UserInputReceiver.h"

#include "engine/data/TypeRegistry.h"

namespace NewGame {

NG_REGISTER(UserInputReceiver)

}  // namespace NewGame
