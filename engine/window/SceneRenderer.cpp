/*
 * Puts a whole frame together from two renderers: the world first, then its overlay particles,
 * then the canvases, each painting over the one before. The world part is required and creation
 * fails without it, while the canvas part may be missing and is then skipped. A drawn frame can be
 * read back from the frame buffer and stored as a PNG.
 */
#include "engine/window/SceneRenderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "engine/app/Engine.h"
#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/window/CanvasRenderer.h"
#include "engine/window/WorldRenderer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <vector>

namespace engine {

struct SceneRenderer::State {
  std::unique_ptr<WorldRenderer> world;
  std::unique_ptr<CanvasRenderer> canvas;
};

std::unique_ptr<SceneRenderer> SceneRenderer::Create(const std::filesystem::path& resourceRoot) {
  auto state = std::make_unique<State>();
  state->world = WorldRenderer::Create();
  if (!state->world) {
    Log::Error("The drawing shaders do not link; the window stays empty");
    return nullptr;
  }
  // A null result is kept rather than treated as failure, so Draw has to test the pointer each
  // frame.
  state->canvas = CanvasRenderer::Create(resourceRoot);
  return std::unique_ptr<SceneRenderer>(new SceneRenderer(std::move(state)));
}

SceneRenderer::SceneRenderer(std::unique_ptr<State> state) : state_(std::move(state)) {}
SceneRenderer::~SceneRenderer() = default;

WorldRenderer& SceneRenderer::world() { return *state_->world; }
CanvasRenderer* SceneRenderer::canvas() { return state_->canvas.get(); }

void SceneRenderer::Draw(Engine& engine, int width, int height) {
  State& s = *state_;
  s.world->Draw(engine, width, height);
  // Confetti falls in front of the world but behind the interface, so the top bar stays readable.
  s.world->DrawOverlay(engine, width, height);
  if (s.canvas) s.canvas->Draw(engine.scene(), width, height);
  glBindVertexArray(0);
}

void SceneRenderer::Finish() { glFinish(); }

// Reads the back buffer, whose content is undefined after a swap, so call it after Draw and before
// the window's Present.
bool SceneRenderer::SaveScreenshot(const std::filesystem::path& file, int width, int height) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL returns the bottom row first and PNG stores the top row first.
  stbi_flip_vertically_on_write(1);
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(pixels.data(), width * 4, width, height, 4, &length);
  if (!png) {
    Log::Error(fmt::format("Screenshot {} cannot be encoded", file.string()));
    return false;
  }
  try {
    WriteFileAtomic(file, png, static_cast<size_t>(length));
  } catch (const std::exception& error) {
    Log::Error(error.what());
    // The encoder's buffer is owned here, so both the failing and the normal path free it.
    STBIW_FREE(png);
    return false;
  }
  STBIW_FREE(png);
  return true;
}

}  // namespace engine
