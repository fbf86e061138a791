#pragma once

#include <filesystem>
#include <memory>

namespace engine {

class Engine;
class CanvasRenderer;
class Scene;
class WorldRenderer;

/// Draws a scene with OpenGL 3.3: the world (see WorldRenderer) and its screen-space particles,
/// then every canvas on top (rectangles, sprites, text). Needs a current OpenGL context.
class SceneRenderer {
 public:
  /// Null (with an error line) when the context lacks what the renderer needs.
  static std::unique_ptr<SceneRenderer> Create(const std::filesystem::path& resourceRoot);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  void Draw(Engine& engine, int width, int height);
  /// Waits until everything drawn so far is done (for measuring what drawing costs).
  void Finish();
  /// The world's part, for its figures (draw calls, instances).
  WorldRenderer& world();
  /// The interface's part; null when it could not be made.
  CanvasRenderer* canvas();
  /// Writes what was drawn last as a PNG file; false (with an error line) when it cannot.
  bool SaveScreenshot(const std::filesystem::path& file, int width, int height);

 private:
  struct State;
  explicit SceneRenderer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace engine
