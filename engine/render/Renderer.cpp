/*
 * Registers four types and ties a renderer's listing in the RenderSystem to its enabled state.
 */
#include "engine/render/Renderer.h"

#include "engine/data/TypeRegistry.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {
NG_REGISTER(Renderer)
NG_REGISTER(MeshRenderer)
NG_REGISTER(SkinnedMeshRenderer)
NG_REGISTER(SkinModel)

void Renderer::OnEnabled() { scene().System<RenderSystem>().Add(*this); }

void Renderer::OnDisabled() {
  // Looked up without assuming the system exists.
  if (auto* system = scene().FindSystem<RenderSystem>()) system->Remove(*this);
}

}  // namespace engine
