#pragma once

#include "engine/data/Asset.h"

#include <memory>

namespace engine {

class Scene;
class SceneObject;

/// A template hierarchy loaded from a prefab file, kept in a scene of its own that
/// never runs; the game copies it with Scene::Instantiate.
class Prefab : public Asset {
  NG_OBJECT(Prefab, Asset)

  Prefab();
  ~Prefab() override;

  /// The template's root object (a prefab file holds one root).
  SceneObject* root() const;
  /// The root's component of type T, or null.
  template <class T>
  T* rootComponent() const;
  Scene& templateScene() const { return *scene_; }

 private:
  std::unique_ptr<Scene> scene_;
};

}  // namespace engine

#include "engine/scene/Scene.h"

template <class T>
T* engine::Prefab::rootComponent() const {
  SceneObject* r = root();
  return r ? r->GetComponent<T>() : nullptr;
}
