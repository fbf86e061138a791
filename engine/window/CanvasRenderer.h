#pragma once

#include <filesystem>
#include <memory>

namespace engine {

class Scene;

/// Draws every canvas of a scene on top of the world with OpenGL 3.3: rectangles, sprites and text
/// (glyphs from the font shipped in the resources, with an outline so they read over the world).
/// Needs a current OpenGL context.
class CanvasRenderer {
 public:
  /// Null (with an error line) when the context lacks what the renderer needs.
  static std::unique_ptr<CanvasRenderer> Create(const std::filesystem::path& resourceRoot);
  ~CanvasRenderer();
  CanvasRenderer(const CanvasRenderer&) = delete;
  CanvasRenderer& operator=(const CanvasRenderer&) = delete;

  /// Draws the canvases, lowest sorting order first, over whatever is in the frame buffer.
  void Draw(Scene& scene, int width, int height);

 private:
  struct State;
  explicit CanvasRenderer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace engine
