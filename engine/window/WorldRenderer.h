#pragma once

#include <memory>

namespace engine {

class Engine;

/// Draws the 3D world of a scene with OpenGL 3.3: every renderer in the scene's RenderSystem,
/// batched by mesh kind into one instanced draw call each, lit by a sun and the sky, fogged into
/// the distance, with soft shadows under characters, particles and trails, multisampled 4x when the
/// context allows (from the second frame on, so the first shows sooner). A settled frame allocates
/// nothing: the batches keep their capacity, and by the third frame every pass has been drawn once,
/// so the driver has built its code for each before play needs it.
class WorldRenderer {
 public:
  /// Null (with an error line) when the shaders do not build.
  static std::unique_ptr<WorldRenderer> Create();
  ~WorldRenderer();
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;

  /// Draws the world into the current framebuffer (through the multisampled one when it exists).
  void Draw(Engine& engine, int width, int height);
  /// Draws the screen-space particles (confetti) over the world, before the interface is drawn.
  void DrawOverlay(Engine& engine, int width, int height);

  /// Samples per pixel (4 unless set; 1 draws without smoothing, for slow software drawing).
  void SetSamples(int samples);

  /// Draw calls and instances of the last frame, for the drawing benchmark.
  int drawCalls() const;
  int instances() const;

 private:
  struct State;
  explicit WorldRenderer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace engine
