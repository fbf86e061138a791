/*
 * Registers the invisible hit-area type, whose behaviour is all inline overrides.
 */
#include "game/ui/NonDrawingGraphic.h"

#include "engine/data/TypeRegistry.h"

namespace NewGame {

NG_REGISTER(NonDrawingGraphic)

}  // namespace NewGame
