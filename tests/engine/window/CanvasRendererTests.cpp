/*
 * Draws canvases into a real window and checks single pixels for stacking order, sorting order
 * between canvases, and changes of text and position. SetUp sizes the screen to the window, fits
 * the canvas and lays down a black backdrop; a test then adds its boxes and calls Draw, which
 * steps a frame, renders it, saves it as a PNG and loads that back. At reads the result in screen
 * coordinates, with y counted from the bottom. A frame that could not be read back comes out
 * empty, and At turns that into a colour no pixel can have.
 */
#include "engine/ui/Text.h"
#include "engine/window/SceneRenderer.h"
#include "engine/window/Window.h"
#include "tests/engine/window/SharedWindow.h"
#include "tests/engine/ui/UiTestScene.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <array>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

using testing_support::QuietLog;
using testing_support::TempDir;
using ui_testing::UiScene;

namespace {

constexpr int kSize = window_testing::kWindowSize;
using window_testing::SharedWindow;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
// Lets a failed comparison print the colour as "(255, 0, 0)" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

/// A screen-space interface drawn into a real (offscreen) window, read back pixel by pixel.
class CanvasDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    window = SharedWindow();
    // Skipping in SetUp returns at once and keeps the test body from running, so the null scene
    // and renderer are not touched.
    if (!window) GTEST_SKIP() << "no OpenGL window here";
    scene = std::make_unique<UiScene>();
    // The canvas is fitted to these values below, so they have to be set first.
    scene->t.engine().screen().width = window->width();
    scene->t.engine().screen().height = window->height();
    scene->canvas.FitToScreen();  // before anything is placed on it, since a refit carries its children along
    renderer = engine::SceneRenderer::Create(NEWGAME_RESOURCE_DIR);
    ASSERT_TRUE(renderer);
    // An opaque backdrop, so nothing depends on what the window held before.
    Box("Backdrop", {100, 100}, {200, 200}, engine::Color::black());
  }

  engine::Image& Box(const std::string& name, engine::Vector2 centre, engine::Vector2 size, engine::Color color,
                     engine::Transform* parent = nullptr) {
    engine::Image& image = scene->AddImage(name, centre, size, parent);
    image.SetColor(color);
    return image;
  }

  /// Draws a frame and returns its pixels, y up from the bottom as screen points are.
  std::vector<unsigned char> Draw() {
    scene->t.StepFrames(1);  // the canvases fit themselves to the screen
    renderer->Draw(scene->t.engine(), kSize, kSize);  // the world (empty here), then the canvases
    const auto file = shots.path() / "frame.png";
    EXPECT_TRUE(renderer->SaveScreenshot(file, kSize, kSize));
    int w = 0, h = 0, channels = 0;
    // The final 3 asks for RGB whatever the file holds, so each pixel is three bytes and the
    // offsets in At hold; channels reports the file's own count and is not used.
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 3);
    std::vector<unsigned char> pixels;
    // A failed load or a wrong size leaves the vector empty instead of letting At index past the
    // end. The free below also accepts null.
    if (data && w == kSize && h == kSize) pixels.assign(data, data + kSize * kSize * 3);
    stbi_image_free(data);
    return pixels;
  }

  static Rgb At(const std::vector<unsigned char>& pixels, int x, int y) {
    if (pixels.empty()) return {-1, -1, -1};
    // The image stores its top row first, while y counts up from the bottom, so the row is
    // flipped: with a size of 200, the point 5, 5 lies in row 194 and starts at byte (194 * 200 +
    // 5) * 3 = 116415.
    const size_t i = (static_cast<size_t>(kSize - 1 - y) * kSize + static_cast<size_t>(x)) * 3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }

  QuietLog log;
  TempDir shots;
  // Borrowed from SharedWindow, which keeps it open for the whole run; the fixture must not delete
  // it.
  engine::Window* window = nullptr;
  std::unique_ptr<UiScene> scene;
  // Declared after the scene, so it is destroyed before it.
  std::unique_ptr<engine::SceneRenderer> renderer;
};

const engine::Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};

// Elements drawn alike are drawn together, but never past one drawn otherwise between them.
TEST_F(CanvasDrawing, ElementsDrawInHierarchyOrderWhateverTheirTexture) {
  engine::Image& red = Box("Red", {100, 100}, {160, 160}, kRed);
  engine::Image& round = Box("Round", {100, 100}, {120, 120}, kGreen, &red.transform());
  // Only this element gets a sprite, and it sits between two plain boxes. Drawing red and blue
  // together would put one of them on the wrong side of it.
  round.SetSprite(scene->t.engine().resources().Load<engine::Sprite>("Sprites/Round"));
  Box("Blue", {100, 100}, {40, 40}, kBlue);
  Box("HiddenObject", {100, 100}, {20, 20}, kWhite).object().SetActive(false);
  Box("DisabledGraphic", {100, 100}, {20, 20}, kWhite).SetEnabled(false);

  const auto pixels = Draw();
  struct Case {
    const char* where;
    int x, y;
    Rgb expected;
  };
  // The points follow from the sizes around 100, 100: blue spans 80 to 120, the round picture
  // reaches 60 out, and red spans 20 to 180. So 100, 145 is above blue but inside the round
  // picture, and 28, 28 is about 102 from the centre, outside the circle but still on red.
  const Case cases[] = {
      {"the blue box, last, over the picture; the hidden ones draw nothing", 100, 100, {0, 0, 255}},
      {"the round picture over its parent", 100, 145, {0, 255, 0}},
      {"the red box's corner, outside the round picture", 28, 28, {255, 0, 0}},
      {"the backdrop", 5, 5, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(At(pixels, c.x, c.y), c.expected) << c.where;
}

TEST_F(CanvasDrawing, AHigherSortingOrderDrawsOnTopWhenEverCreated) {
  struct Layer {
    const char* name;
    int sortingOrder;
    engine::Color color;
    float size;
  };
  // Created in this order; each is smaller than the one it should cover.
  const Layer layers[] = {{"Top", 2, kBlue, 40}, {"Below", -1, kRed, 190}, {"Middle", 1, kGreen, 100}};
  for (const Layer& layer : layers) {
    auto& object = scene->t.scene().CreateObject(layer.name);
    object.AddComponent<engine::RectTransform>();
    object.AddComponent<engine::Canvas>().sortingOrder = layer.sortingOrder;
    Box(std::string(layer.name) + "Box", {100, 100}, {layer.size, layer.size}, layer.color, &object.transform());
  }
  // The fixture's canvas (order 0, created first) holds the backdrop, which covers "Below".
  const auto pixels = Draw();
  // "Top" spans 80 to 120, "Middle" 50 to 150 and "Below" 5 to 195, so y = 140 has left the first
  // and y = 190 the second. Drawing in order of creation would show green at the centre.
  EXPECT_EQ(At(pixels, 100, 100), (Rgb{0, 0, 255}));
  EXPECT_EQ(At(pixels, 100, 140), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(pixels, 100, 190), (Rgb{0, 0, 0}));
}

TEST_F(CanvasDrawing, ANewTextReplacesTheOldOneAndAnElementThatMovesIsDrawnWhereItIs) {
  auto& object = scene->t.scene().CreateObject("Label", &scene->canvasObject.transform());
  object.AddComponent<engine::RectTransform>().SetSizeDelta({200, 60});
  object.transform().SetPosition({100, 100, 0});
  auto& text = object.AddComponent<engine::Text>();
  text.fontSize = 50;
  text.SetColor(kWhite);
  engine::Image& box = Box("Box", {30, 30}, {20, 20}, kRed);

  // Counts bright pixels in rows 70 to 129, the height of the label's 60-pixel rectangle around y
  // = 100. The red box lies at y 20 to 40, so it does not add to the count although its red is
  // bright too.
  auto lit = [](const std::vector<unsigned char>& pixels) {
    int count = 0;
    for (int y = 70; y < 130; ++y)
      for (int x = 0; x < kSize; ++x) count += At(pixels, x, y).r > 128;
    return count;
  };
  text.SetText("I");
  const int narrow = lit(Draw());
  text.SetText("WWW");
  box.transform().SetPosition({170, 30, 0});
  const auto wide = Draw();
  EXPECT_GT(narrow, 20) << "one letter shows";
  // Counting more than three times the pixels of one "I" shows that all the new letters are drawn,
  // not just a first one.
  EXPECT_GT(lit(wide), 3 * narrow) << "three wide letters show in its place";
  // The box was drawn here in the first frame; black means its old place was not drawn again.
  EXPECT_EQ(At(wide, 30, 30), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(wide, 170, 30), (Rgb{255, 0, 0}));
}

}  // namespace
