/*
 * Checks the geometry of interface rectangles: how anchors, pivot, offset and size give a place in
 * the parent, and how the canvas scaler fits a 1080 x 1920 layout to other screens. Positions
 * under the canvas are in screen pixels, so expected values can be worked out by hand from the
 * screen size. Setters on a rectangle or scaler show their effect at once, whereas a changed
 * screen size is picked up by an existing canvas when a frame is stepped, so those tests step one
 * before reading.
 */
#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "tests/engine/ui/UiTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;
using ui_testing::UiScene;

namespace {

// The default tolerance suits values computed directly; a trip through a camera needs a wider one.
void ExpectNear(Vector2 actual, Vector2 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(RectTransform, AnchoredPositionIsTheOffsetFromTheAnchorsInTheParentRectangle) {
  UiScene s;
  auto& object = s.t.scene().CreateObject("Corner", &s.canvasObject.transform());
  auto& rect = object.AddComponent<RectTransform>();
  rect.SetAnchorMin({1, 1});
  rect.SetAnchorMax({1, 1});
  rect.SetSizeDelta({100, 50});
  rect.SetAnchoredPosition({-60, -40});
  // The canvas covers the 1080 x 1920 screen: the top-right anchor is at (1080, 1920).
  Vector3 world = rect.position();
  EXPECT_NEAR(world.x, 1020, 1e-3f);
  EXPECT_NEAR(world.y, 1880, 1e-3f);
  // Corner 0 is the bottom left and corner 2 the top right. With the pivot in the middle they lie
  // half the size away: 1020 - 50 = 970 and 1880 + 25 = 1905.
  auto corners = rect.GetWorldCorners();
  EXPECT_NEAR(corners[0].x, 970, 1e-3f);
  EXPECT_NEAR(corners[0].y, 1855, 1e-3f);
  EXPECT_NEAR(corners[2].x, 1070, 1e-3f);
  EXPECT_NEAR(corners[2].y, 1905, 1e-3f);
}

TEST(RectTransform, ResizingAParentKeepsTheAnchoredPositionsOfItsChildren) {
  UiScene s;
  auto& panelObject = s.t.scene().CreateObject("Panel", &s.canvasObject.transform());
  auto& panel = panelObject.AddComponent<RectTransform>();
  panel.SetSizeDelta({200, 200});
  auto& childObject = s.t.scene().CreateObject("Child", &panelObject.transform());
  auto& child = childObject.AddComponent<RectTransform>();
  // The anchors span the parent's bottom edge, so the width follows the parent while the height is
  // the child's own.
  child.SetAnchorMin({0, 0});
  child.SetAnchorMax({1, 0});
  child.SetAnchoredPosition({0, 10});

  panel.SetSizeDelta({400, 100});
  ExpectNear(child.anchoredPosition(), {0, 10});
  EXPECT_NEAR(child.localPosition().y, -50 + 10, 1e-3f);  // the bottom edge moved to -50
  // Between spread anchors the size delta is added to the span: 400 from the panel and 100 from
  // the child's starting size.
  EXPECT_NEAR(child.rect().width, 400 + 100, 1e-3f);      // stretched across, plus its own size delta

  // Takes the wanted size itself, not the delta. The anchors span 400, so a width of 120 is stored
  // as 120 - 400 = -280.
  child.SetSizeWithCurrentAnchors({120, 30});
  EXPECT_NEAR(child.rect().width, 120, 1e-3f);
  EXPECT_NEAR(child.sizeDelta().x, -280, 1e-3f);
}

TEST(RectTransform, ScreenPointsBecomeLocalPointsOfARectangleWithOrWithoutACamera) {
  UiScene s;
  engine::Image& image = s.AddImage("Icon", {300, 400}, {100, 100});
  RectTransform& rect = image.rectTransform();
  Vector2 local;
  // Without a camera, screen pixels are taken as world units: 320 - 300 = 20 and 390 - 400 = -10
  // from the centre.
  ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {320, 390}, nullptr, local));
  ExpectNear(local, {20, -10});
  // The icon reaches from 250 to 350 across and from 350 to 450 up, so this point is just inside
  // and the next one just outside.
  EXPECT_TRUE(engine::RectTransformUtility::RectangleContainsScreenPoint(rect, {349, 449}, nullptr));
  EXPECT_FALSE(engine::RectTransformUtility::RectangleContainsScreenPoint(rect, {351, 400}, nullptr));

  // A camera 10 units behind a world-space rectangle at the origin sees its centre in mid-screen.
  auto& cameraObject = s.t.scene().CreateObject("Camera");
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  cameraObject.transform().SetPosition({0, 0, -10});
  auto& worldObject = s.t.scene().CreateObject("Board");
  auto& board = worldObject.AddComponent<RectTransform>();
  ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(board, {540, 960}, &camera, local));
  ExpectNear(local, {0, 0});
  // The third value is the distance from the camera, and 10 puts the point on the board's plane.
  // The board is unrotated at the origin, so the world x and y are also its local ones.
  Vector3 top = camera.ScreenToWorldPoint({540, 1920, 10});
  ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(board, {540, 1920}, &camera, local));
  ExpectNear(local, {top.x, top.y});
  // Projecting the same point back must give the starting pixel, here within 0.05 of a pixel.
  ExpectNear(engine::RectTransformUtility::WorldToScreenPoint(&camera, top), {540, 1920}, 0.05f);
  // With no camera the point is already in pixels and its z is simply dropped.
  ExpectNear(engine::RectTransformUtility::WorldToScreenPoint(nullptr, {7, 8, 9}), {7, 8});
}

TEST(CanvasScaler, TheMatchBlendsTheWidthAndHeightRatiosInPowers) {
  struct Case {
    float match;
    float expected;
  };
  // A 540 x 1920 screen for a 1080 x 1920 layout: width ratio 0.5, height ratio 1.
  for (Case c : {Case{0, 0.5f}, Case{1, 1}, Case{0.5f, std::sqrt(0.5f)}}) {
    UiScene s;
    s.t.engine().screen().width = 540;
    auto& scaler = s.canvasObject.AddComponent<engine::CanvasScaler>();
    // No frame is stepped here, so the setter itself must refit the canvas.
    scaler.SetMatchWidthOrHeight(c.match);
    EXPECT_NEAR(s.canvas.scaleFactor(), c.expected, 1e-5f) << c.match;
    // The canvas still covers the screen, so world positions under it stay pixels.
    auto corners = s.canvas.rectTransform().GetWorldCorners();
    EXPECT_NEAR(corners[0].x, 0, 1e-3f);
    EXPECT_NEAR(corners[2].x, 540, 1e-3f);
    EXPECT_NEAR(corners[2].y, 1920, 1e-3f);
  }
}

TEST(CanvasScaler, AMatchOutsideZeroToOneIsClamped) {
  UiScene s;
  auto& scaler = s.canvasObject.AddComponent<engine::CanvasScaler>();
  scaler.SetMatchWidthOrHeight(3);
  EXPECT_EQ(scaler.matchWidthOrHeight(), 1);
  scaler.SetMatchWidthOrHeight(-1);
  EXPECT_EQ(scaler.matchWidthOrHeight(), 0);
  // NaN compares false with both limits, so a plain pair of comparisons would let it through and
  // spoil the scale; it has to read back as 0.
  scaler.SetMatchWidthOrHeight(NAN);
  EXPECT_EQ(scaler.matchWidthOrHeight(), 0);
}

TEST(Canvas, FollowsAChangeOfScreenSizeAtTheNextFrame) {
  UiScene s;
  engine::Image& image = s.AddImage("Centre", {540, 960}, {10, 10});
  // Lays the canvas out at the original size first, so that the next frame really has a change to
  // follow.
  s.t.StepFrames(1);
  s.t.engine().screen().width = 1920;
  s.t.engine().screen().height = 1080;
  s.t.StepFrames(1);
  // Anchored at the canvas centre, the image follows the centre of the new screen.
  EXPECT_NEAR(image.transform().position().x, 960, 1e-3f);
  EXPECT_NEAR(image.transform().position().y, 540, 1e-3f);
}

struct ScreenCase {
  const char* name;
  int width, height;
  float match;  // what the game picks: width for screens taller than 4:5, else height
  // GoogleTest finds this by argument lookup and prints the name in failures in place of the raw
  // bytes.
  friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }
};

// Holds no state of its own; it only ties the test to its list of screens.
class CanvasRefit : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(CanvasRefit, KeepsCornerAndEdgeElementsAtTheirEdgesOnEveryScreen) {
  // Laid out on a 1080 x 1920 screen, then the window changes: elements anchored to a corner
  // keep their margin (scaled with the canvas) and a stretched element keeps spanning its share.
  const ScreenCase c = GetParam();
  UiScene s;
  auto& scaler = s.canvasObject.AddComponent<engine::CanvasScaler>();
  // Lets the scaler settle on the original screen before elements are placed on it.
  s.t.StepFrames(1);
  // The offset is set last, once the anchors, pivot and size that it relates to are in place.
  auto place = [&](const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 offset,
                   Vector2 size) -> engine::RectTransform& {
    auto& rect = s.t.scene().CreateObject(name, &s.canvasObject.transform()).AddComponent<engine::RectTransform>();
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    rect.SetPivot(pivot);
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(offset);
    return rect;
  };
  // The pivot is on the same corner as the anchor, so the offset is directly the margin of that
  // corner: 20 from the right and 30 from the top.
  auto& topRight = place("Coins", {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {270, 110});
  auto& topLeft = place("Retry", {0, 1}, {0, 1}, {0, 1}, {28, -28}, {116, 116});
  // With no offset and no size delta the rectangle is exactly what its anchors span: the full
  // width and the lower 60 percent of the height.
  auto& lower = place("StickArea", {0, 0}, {1, 0.6f}, {0.5f, 0.5f}, {0, 0}, {0, 0});

  s.t.engine().screen().width = c.width;
  s.t.engine().screen().height = c.height;
  scaler.SetMatchWidthOrHeight(c.match);
  s.t.StepFrames(1);

  const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
  // Enough because the cases use only 0 and 1; a match between them would need the blend of both
  // ratios. A 360 x 640 screen gives 360 / 1080 = 1/3, so a margin of 20 becomes about 6.7 pixels.
  const float scale = c.match == 0 ? w / 1080 : h / 1920;
  EXPECT_NEAR(s.canvas.scaleFactor(), scale, 1e-4f);
  // Grows with the screen, since float error grows with the coordinates: 0.64 pixels at a height
  // of 640 and 3.84 at 3840.
  const float tolerance = 1e-3f * std::max(w, h);
  const auto tr = topRight.GetWorldCorners()[2];
  EXPECT_NEAR(tr.x, w - 20 * scale, tolerance);
  EXPECT_NEAR(tr.y, h - 30 * scale, tolerance);
  // Corner 1 is the top left.
  const auto tl = topLeft.GetWorldCorners()[1];
  EXPECT_NEAR(tl.x, 28 * scale, tolerance);
  EXPECT_NEAR(tl.y, h - 28 * scale, tolerance);
  const auto bottom = lower.GetWorldCorners();
  EXPECT_NEAR(bottom[0].x, 0, tolerance);
  EXPECT_NEAR(bottom[0].y, 0, tolerance);
  EXPECT_NEAR(bottom[2].x, w, tolerance);
  EXPECT_NEAR(bottom[2].y, 0.6f * h, tolerance);
  // Both corner elements stay wholly on screen and apart.
  for (auto* rect : {&topRight, &topLeft})
    for (const auto& corner : rect->GetWorldCorners()) {
      EXPECT_GE(corner.x, -tolerance);
      EXPECT_LE(corner.x, w + tolerance);
      EXPECT_GE(corner.y, -tolerance);
      EXPECT_LE(corner.y, h + tolerance);
    }
  // The right edge of the left element must come before the left edge of the right one. At a width
  // of 360 these are (28 + 116) / 3 = 48 and (1080 - 20 - 270) / 3, about 263.
  EXPECT_LT(topLeft.GetWorldCorners()[2].x, topRight.GetWorldCorners()[0].x);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasRefit,
                         ::testing::Values(ScreenCase{"Small916", 360, 640, 0}, ScreenCase{"Tall921", 900, 2100, 0},
                                           ScreenCase{"Tablet34", 1536, 2048, 1},
                                           ScreenCase{"Landscape", 1920, 1080, 1},
                                           ScreenCase{"Large916", 2160, 3840, 0}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
