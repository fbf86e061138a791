#include "engine/window/WorldRenderer.h"

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/window/SceneRenderer.h"
#include "tests/engine/window/SharedWindow.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using engine::Color;
using engine::PrimitiveShape;
using engine::Vector3;
using testing_support::QuietLog;
using testing_support::TempDir;
using window_testing::kWindowSize;

namespace {

// The colour the world is cleared to (its fog).
const Color kBackground{0.70f, 0.80f, 0.72f, 1};

/// Unlit shapes in front of a camera, drawn into a real (offscreen) window and read back pixel by pixel.
class WorldDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    window = window_testing::SharedWindow();
    if (!window) GTEST_SKIP() << "no OpenGL window here";
    t.engine().screen().width = kWindowSize;
    t.engine().screen().height = kWindowSize;
    auto& eye = t.scene().CreateObject("Camera");
    eye.transform().SetPosition({0, 0, -10});
    camera = &eye.AddComponent<engine::Camera>();
    renderer = engine::SceneRenderer::Create(NEWGAME_RESOURCE_DIR);
    ASSERT_TRUE(renderer);
  }

  engine::MeshRenderer& Shape(PrimitiveShape shape, Vector3 at, Vector3 size, Color color) {
    auto& object = t.scene().CreateObject("Shape");
    object.transform().SetPosition(at);
    auto& mesh = object.AddComponent<engine::MeshRenderer>();
    mesh.shape = shape;
    mesh.size = size;
    auto material = std::make_shared<engine::Material>();
    material->color = color;
    material->unlit = true;
    mesh.SetMaterial(material);
    return mesh;
  }

  /// Draws two frames (the second multisampled, as play is) and returns the last one's pixels.
  std::vector<unsigned char> Draw() {
    t.StepFrames(1);
    for (int i = 0; i < 2; ++i) renderer->Draw(t.engine(), kWindowSize, kWindowSize);
    const auto file = shots.path() / "frame.png";
    EXPECT_TRUE(renderer->SaveScreenshot(file, kWindowSize, kWindowSize));
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 3);
    std::vector<unsigned char> pixels;
    if (data && w == kWindowSize && h == kWindowSize) pixels.assign(data, data + kWindowSize * kWindowSize * 3);
    stbi_image_free(data);
    return pixels;
  }

  /// The colour under a world point, as 0-255 per channel.
  Vector3 At(const std::vector<unsigned char>& pixels, Vector3 world) const {
    const Vector3 screen = camera->WorldToScreenPoint(world);
    const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
    if (pixels.empty() || x < 0 || y < 0 || x >= kWindowSize || y >= kWindowSize) return {-1, -1, -1};
    const size_t i = (static_cast<size_t>(kWindowSize - 1 - y) * kWindowSize + static_cast<size_t>(x)) * 3;
    return {static_cast<float>(pixels[i]), static_cast<float>(pixels[i + 1]), static_cast<float>(pixels[i + 2])};
  }

  static Vector3 Bytes(Color c) { return Vector3{c.r, c.g, c.b} * 255.0f; }
  static float Off(Vector3 a, Vector3 b) {
    return std::max({std::abs(a.x - b.x), std::abs(a.y - b.y), std::abs(a.z - b.z)});
  }

  QuietLog log;
  TempDir shots;
  testing_support::TestEngine t;
  engine::Window* window = nullptr;
  engine::Camera* camera = nullptr;
  std::unique_ptr<engine::SceneRenderer> renderer;
};

// Instances of several meshes and detail levels collected in mixed order are drawn in batches per
// mesh; each must still land where it stands, in its own colour and with its own mesh (a box fills
// the corner of its square on screen, a ball does not), and leave when it is gone.
TEST_F(WorldDrawing, ShapesCollectedInAnyOrderEachDrawAtTheirPlaceInTheirColourAndShape) {
  enum Corner { kEmpty, kFilled, kUnchecked };
  struct Case {
    const char* what;
    PrimitiveShape shape;
    Vector3 at, size;
    Color color;
    Corner corner;
  };
  // At 10 units, a unit spans about 17 pixels: the big ball gets the finest mesh, the small one the coarsest.
  const Case cases[] = {
      {"a box", PrimitiveShape::Box, {-3, 2, 0}, {1.2f, 1.2f, 1.2f}, {1, 0, 0, 1}, kFilled},
      {"a big ball", PrimitiveShape::Sphere, {0, 2, 0}, {2.6f, 2.6f, 2.6f}, {0, 1, 0, 1}, kEmpty},
      {"another box", PrimitiveShape::Box, {3, 2, 0}, {1.2f, 1.2f, 1.2f}, {0, 0, 1, 1}, kFilled},
      {"a capsule", PrimitiveShape::Capsule, {-3, -2, 0}, {1, 2, 1}, {1, 1, 0, 1}, kUnchecked},
      {"a small ball", PrimitiveShape::Sphere, {0, -2, 0}, {0.6f, 0.6f, 0.6f}, {1, 0, 1, 1}, kEmpty},
      {"a cylinder", PrimitiveShape::Cylinder, {3, -2, 0}, {1.2f, 1.2f, 1.2f}, {0, 1, 1, 1}, kFilled},
      {"a ball of middle size", PrimitiveShape::Sphere, {0, 0, 0}, {1.2f, 1.2f, 1.2f}, {1, 1, 1, 1}, kEmpty},
  };
  std::vector<engine::MeshRenderer*> meshes;
  for (const Case& c : cases) meshes.push_back(&Shape(c.shape, c.at, c.size, c.color));
  auto pixels = Draw();
  for (const Case& c : cases) {
    EXPECT_LE(Off(At(pixels, c.at), Bytes(c.color)), 2) << c.what;
    if (c.corner == kUnchecked) continue;
    const Vector3 corner = c.at + Vector3{c.size.x, c.size.y, 0} * 0.42f;
    EXPECT_LE(Off(At(pixels, corner), Bytes(c.corner == kFilled ? c.color : kBackground)), 2) << c.what << "'s corner";
  }

  // Gone from the next frame: the lists start afresh each frame.
  meshes[1]->SetEnabled(false);
  meshes[5]->SetEnabled(false);
  pixels = Draw();
  EXPECT_LE(Off(At(pixels, cases[1].at), Bytes(kBackground)), 2) << cases[1].what << " is gone";
  EXPECT_LE(Off(At(pixels, cases[5].at), Bytes(kBackground)), 2) << cases[5].what << " is gone";
  EXPECT_LE(Off(At(pixels, cases[4].at), Bytes(cases[4].color)), 2) << cases[4].what << " stays";
}

// See-through things of one mesh are drawn in the order they were collected, each over the ones before.
TEST_F(WorldDrawing, SeeThroughShapesOfOneMeshBlendInTheOrderTheyWereCollected) {
  const Color layers[] = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}};
  // A solid box between the see-through ones, so the list holds more than one mesh's worth.
  Shape(PrimitiveShape::Box, {3, 0, 0}, Vector3::one(), {1, 1, 1, 1});
  for (const Color& c : layers) {
    Shape(PrimitiveShape::Box, {0, 0, 0}, {2, 2, 2}, c);
    Shape(PrimitiveShape::Sphere, {-3, 0, 0}, {0.8f, 0.8f, 0.8f}, {c.r, c.g, c.b, 0.3f});
  }
  // Without culling both the far and the near face of each box cover the middle, far one first.
  Vector3 expected = Bytes(kBackground);
  for (const Color& c : layers)
    for (int face = 0; face < 2; ++face) expected = Bytes(c) * c.a + expected * (1 - c.a);
  const auto pixels = Draw();
  EXPECT_LE(Off(At(pixels, {0, 0, 0}), expected), 4) << "red, then green, then blue over it";
  EXPECT_LE(Off(At(pixels, {3, 0, 0}), {255, 255, 255}), 2) << "the solid box";
}

}  // namespace
