/*
 * Registers the hammer type; its behaviour comes from the weapon base.
 */
#include "game/combat/MeleeWeapon_Hammer.h"

#include "engine/data/TypeRegistry.h"

namespace NewGame {

NG_REGISTER(MeleeWeapon_Hammer)

}  // namespace NewGame
