/*
 * Registers Material with the type registry through the NG_REGISTER macro.
 */
#include "engine/render/Material.h"

#include "engine/data/TypeRegistry.h"

namespace engine {
NG_REGISTER(Material)
}  // namespace engine
