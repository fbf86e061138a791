#include "engine/render/ViewVolume.h"

#include "engine/render/Camera.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::Quaternion;
using engine::Vector3;
using engine::ViewVolume;

namespace {

// A camera raised and pitched down over the ground, turned about the vertical, as the game's rig holds it.
struct RaisedView {
  Vector3 eye{3, 20, -12};
  Quaternion rotation = Quaternion::AngleAxis(30, Vector3::up()) * Quaternion::AngleAxis(50, Vector3::right());
  float fov = 55, aspect = 540.0f / 960.0f, nearPlane = 0.3f, pixelHeight = 960;
  ViewVolume volume{eye, rotation, fov, aspect, nearPlane, pixelHeight};
  // The world point at depth `depth` under the screen point (u, v), both -1..1 across the view.
  Vector3 At(float u, float v, float depth) const {
    const float tanV = std::tan(fov * 0.5f * engine::Deg2Rad), tanH = tanV * aspect;
    return eye + rotation * Vector3{u * tanH * depth, v * tanV * depth, depth};
  }
};

TEST(ViewVolume, ABallIsInViewExactlyWhenItReachesInsideEveryEdge) {
  const RaisedView view;
  struct Case {
    const char* what;
    float u, v, depth, radius;
    bool touches;
  };
  // u, v of 1 is the view's edge; at depth 10 the view is 10 tan(27.5) = 5.2 units from the axis to the top.
  const Case cases[] = {
      {"in the middle", 0, 0, 10, 0.1f, true},
      {"just inside each corner", 0.98f, -0.98f, 30, 0.01f, true},
      {"past the right edge", 1.2f, 0, 10, 0.1f, false},
      {"past the left edge, its ball reaching back in", -1.05f, 0, 10, 1.0f, true},
      {"above the top", 0, 1.3f, 10, 0.5f, false},
      {"below the bottom", 0, -1.3f, 10, 0.5f, false},
      {"behind the eye", 0, 0, -5, 1.0f, false},
      {"around the eye itself", 0, 0, 0, 1.0f, true},
      {"nearer than the near plane", 0, 0, 0.1f, 0.05f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(view.volume.Touches(view.At(c.u, c.v, c.depth), c.radius), c.touches) << c.what;
}

TEST(ViewVolume, WhatIsInViewProjectsOntoTheCamerasScreenAndWhatIsNotOffIt) {
  // Checked against the camera's own projection, so both agree on which way the view looks.
  testing_support::TestEngine t;
  auto& object = t.scene().CreateObject("Camera");
  auto& camera = object.AddComponent<engine::Camera>();
  const RaisedView view;
  object.transform().SetPosition(view.eye);
  object.transform().SetRotation(view.rotation);
  camera.SetFieldOfView(view.fov);
  camera.SetAspect(view.aspect);
  int seen = 0, unseen = 0;
  for (float x = -30; x <= 30; x += 7.5f)
    for (float z = -30; z <= 30; z += 7.5f) {
      const Vector3 point{x, 0, z};
      const Vector3 screen = camera.WorldToScreenPoint(point);
      const bool onScreen = screen.z > 0 && screen.x >= 0 && screen.x <= static_cast<float>(camera.pixelWidth()) &&
                            screen.y >= 0 && screen.y <= static_cast<float>(camera.pixelHeight());
      const ViewVolume volume(view.eye, view.rotation, view.fov, view.aspect, view.nearPlane,
                              static_cast<float>(camera.pixelHeight()));
      EXPECT_EQ(volume.Touches(point, 1e-4f), onScreen) << x << ", " << z;
      ++(onScreen ? seen : unseen);
    }
  EXPECT_GT(seen, 4);
  EXPECT_GT(unseen, 4);
}

TEST(ViewVolume, SizeOnScreenFallsWithDepthAndPicksCoarserMeshesForSmallThings) {
  const RaisedView view;
  // A unit at depth d spans pixelHeight / (2 d tan(fov / 2)) pixels.
  const float expected = 960 / (2 * 10 * std::tan(27.5f * engine::Deg2Rad));
  EXPECT_NEAR(view.volume.PixelsAcross(view.At(0, 0, 10), 1), expected, 1e-2f);
  EXPECT_NEAR(view.volume.PixelsAcross(view.At(0.5f, -0.5f, 20), 1), expected / 2, 1e-2f);
  EXPECT_GT(view.volume.PixelsAcross(view.At(0, 0, -1), 0.1f), 1e6f) << "behind the eye counts as huge";

  int previous = 0;
  for (float pixels : {400.0f, 40.0f, 39.0f, 12.0f, 11.0f, 1.0f, 0.0f}) {
    const int level = engine::DetailLevelFor(pixels);
    EXPECT_GE(level, previous) << pixels << " px";
    EXPECT_LT(level, engine::kDetailLevels);
    previous = level;
  }
  EXPECT_EQ(engine::DetailLevelFor(400), 0);
  EXPECT_EQ(engine::DetailLevelFor(1), engine::kDetailLevels - 1);
}

}  // namespace
