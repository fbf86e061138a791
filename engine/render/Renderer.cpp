#include "engine/render/Renderer.h"

#include "engine/data/TypeRegistry.h"
#include "engine/scene/Transform.h"

namespace engine {
NG_REGISTER(Renderer)
NG_REGISTER(MeshRenderer)
NG_REGISTER(SkinnedMeshRenderer)
}  // namespace engine
