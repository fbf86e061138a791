/*
 * Checks how ScreenUtility fits a camera and a canvas scaler to the screen's shape and turns
 * pixels into fractions. The calls take no screen size but use the running engine's, so a
 * TestEngine must exist, and its screen be set, before they are made.
 */
#include "game/ui/ScreenUtility.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using NewGame::ScreenUtility;
using testing_support::TestEngine;

namespace {

TEST(ScreenUtility, OnlyScreensNarrowerThanTheBaseRatioWidenTheCameraAndFollowTheWidth) {
  struct Case {
    int width, height;
    float fieldOfView, match;
  };
  // 1080 / 1920 is 0.5625, below the base ratio of 0.8, so 60 degrees become 60 x 0.8 / 0.5625 =
  // 85.3. 1200 / 1500 is exactly 0.8 and already counts as wide enough.
  for (Case c : {Case{1080, 1920, 60 * 0.8f / 0.5625f, 0}, Case{1200, 1500, 60, 1}, Case{1920, 1080, 60, 1}}) {
    TestEngine t;
    t.engine().screen() = {c.width, c.height};
    auto& camera = t.scene().CreateObject("Camera").AddComponent<engine::Camera>();
    camera.SetFieldOfView(60);
    auto& scaler = t.scene().CreateObject("Canvas").AddComponent<engine::CanvasScaler>();
    scaler.SetMatchWidthOrHeight(1);
    ScreenUtility::AdjustCameraAndCanvasScaler(&camera, &scaler);
    EXPECT_NEAR(camera.fieldOfView(), c.fieldOfView, 1e-3) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(scaler.matchWidthOrHeight(), c.match) << c.width << "x" << c.height;
  }
}

TEST(ScreenUtility, EitherPartMayBeMissing) {
  TestEngine t;
  auto& scaler = t.scene().CreateObject("Canvas").AddComponent<engine::CanvasScaler>();
  // The test engine's own screen is 1080 x 1920, a narrow one, so the scaler goes to 0 even with
  // no camera.
  ScreenUtility::AdjustCameraAndCanvasScaler(nullptr, &scaler);
  EXPECT_FLOAT_EQ(scaler.matchWidthOrHeight(), 0);
  EXPECT_NO_THROW(ScreenUtility::AdjustCameraAndCanvasScaler(nullptr, nullptr));
}

TEST(ScreenUtility, NormalisesPixelsToFractionsOfTheScreen) {
  TestEngine t;
  engine::Vector2 centre = ScreenUtility::GetNormalizedScreenPosition({540, 960});
  EXPECT_FLOAT_EQ(centre.x, 0.5f);
  EXPECT_FLOAT_EQ(centre.y, 0.5f);
}

}  // namespace
