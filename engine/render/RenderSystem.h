#pragma once

#include "engine/scene/Scene.h"

#include <vector>

namespace engine {

class Camera;
class MeshRenderer;
class ParticleSystem;
class Renderer;
class SkinnedMeshRenderer;
class TrailRenderer;

/// The scene's live renderers and cameras, kept as they are enabled and disabled, so a frame is
/// drawn from short lists instead of a search of the whole scene (and without allocating).
class RenderSystem : public SceneSystem {
 public:
  explicit RenderSystem(Scene&) {}

  void Add(Renderer& renderer);
  void Remove(Renderer& renderer);
  void Add(Camera& camera);
  void Remove(Camera& camera);

  const std::vector<MeshRenderer*>& meshes() const { return meshes_; }
  const std::vector<SkinnedMeshRenderer*>& skins() const { return skins_; }
  const std::vector<ParticleSystem*>& particles() const { return particles_; }
  const std::vector<TrailRenderer*>& trails() const { return trails_; }
  /// The first enabled camera marked main, else the first enabled one; null when none is live.
  Camera* mainCamera() const;

 private:
  std::vector<MeshRenderer*> meshes_;
  std::vector<SkinnedMeshRenderer*> skins_;
  std::vector<ParticleSystem*> particles_;
  std::vector<TrailRenderer*> trails_;
  std::vector<Camera*> cameras_;
};

}  // namespace engine
