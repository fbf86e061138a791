/*
 * Keeps renderers in one list per concrete type, plus a list of cameras, each in the order of
 * adding. Add and Remove choose the list by dynamic_cast and must test the same types, so that
 * whatever was added can be taken out again. The lists hold plain pointers without owning them, so
 * an object has to be removed before it is destroyed.
 */
#include "engine/render/RenderSystem.h"

#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

#include <algorithm>

namespace engine {
namespace {

template <class T>
void Insert(std::vector<T*>& list, T* item) {
  // A repeated Add keeps the first entry and its place, so nothing is drawn or considered twice.
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Keeps the order of the others, so drawing and the choice of main camera stay repeatable.
template <class T>
void Erase(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

void RenderSystem::Add(Renderer& renderer) {
  // A renderer that is none of these four types is left out without notice.
  if (auto* mesh = dynamic_cast<MeshRenderer*>(&renderer)) Insert(meshes_, mesh);
  else if (auto* skin = dynamic_cast<SkinnedMeshRenderer*>(&renderer)) Insert(skins_, skin);
  else if (auto* burst = dynamic_cast<ParticleSystem*>(&renderer)) Insert(particles_, burst);
  else if (auto* trail = dynamic_cast<TrailRenderer*>(&renderer)) Insert(trails_, trail);
}

void RenderSystem::Remove(Renderer& renderer) {
  if (auto* mesh = dynamic_cast<MeshRenderer*>(&renderer)) Erase(meshes_, mesh);
  else if (auto* skin = dynamic_cast<SkinnedMeshRenderer*>(&renderer)) Erase(skins_, skin);
  else if (auto* burst = dynamic_cast<ParticleSystem*>(&renderer)) Erase(particles_, burst);
  else if (auto* trail = dynamic_cast<TrailRenderer*>(&renderer)) Erase(trails_, trail);
}

void RenderSystem::Add(Camera& camera) { Insert(cameras_, &camera); }
void RenderSystem::Remove(Camera& camera) { Erase(cameras_, &camera); }

Camera* RenderSystem::mainCamera() const {
  for (Camera* camera : cameras_)
    if (camera->isMain) return camera;
  return cameras_.empty() ? nullptr : cameras_.front();
}

}  // namespace engine
