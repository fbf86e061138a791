/*
 * Checks the camera's mapping between world points and pixels, the choice of the main camera, and
 * the refusal of a bad field of view. The expected numbers rest on the defaults of a new camera: a
 * 1080 by 1920 screen and a 60 degree vertical field of view.
 */
#include "engine/render/Camera.h"

#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::Camera;
using engine::Vector3;
using testing_support::TestEngine;

namespace {

TEST(Camera, ProjectsWorldPointsToPixelsAndBackAtTheirDepth) {
  TestEngine t;
  auto& object = t.scene().CreateObject("Camera");
  auto& camera = object.AddComponent<Camera>();
  object.transform().SetPosition({1, 2, 3});
  object.transform().SetRotation(engine::Quaternion::AngleAxis(30, Vector3::up()));
  EXPECT_NEAR(camera.aspect(), 1080.0f / 1920.0f, 1e-6f);

  Vector3 ahead = object.transform().position() + object.transform().forward() * 5;
  Vector3 centre = camera.WorldToScreenPoint(ahead);
  EXPECT_NEAR(centre.x, 540, 1e-2f);
  EXPECT_NEAR(centre.y, 960, 1e-2f);
  EXPECT_NEAR(centre.z, 5, 1e-4f);

  // The top edge of the view at depth d lies d * tan(30 degrees) above the axis.
  Vector3 topEdge = camera.ScreenToWorldPoint({540, 1920, 4});
  // Undoing the camera's position and rotation leaves the point in view space. There y should be 4
  // · tan(30°), about 2.31, and z exactly the depth asked for: depth runs along the view axis and
  // is not the distance to the eye, which here is about 4.62.
  Vector3 local = engine::Quaternion::Inverse(object.transform().rotation()) * (topEdge - object.transform().position());
  EXPECT_NEAR(local.y, 4 * std::tan(30 * engine::Deg2Rad), 1e-4f);
  EXPECT_NEAR(local.z, 4, 1e-4f);

  for (Vector3 screen : {Vector3{0, 0, 2}, Vector3{1079, 13, 7.5f}, Vector3{300, 1500, 30}}) {
    Vector3 back = camera.WorldToScreenPoint(camera.ScreenToWorldPoint(screen));
    EXPECT_NEAR(back.x, screen.x, 0.02f);
    EXPECT_NEAR(back.y, screen.y, 0.02f);
    EXPECT_NEAR(back.z, screen.z, 1e-3f);
  }
}

TEST(Camera, TheMainCameraIsTheFirstMarkedMainElseTheFirstEnabled) {
  TestEngine t;
  EXPECT_EQ(Camera::main(t.scene()), nullptr);
  auto& first = t.scene().CreateObject("First").AddComponent<Camera>();
  auto& second = t.scene().CreateObject("Second").AddComponent<Camera>();
  EXPECT_EQ(Camera::main(t.scene()), &first);
  second.isMain = true;
  EXPECT_EQ(Camera::main(t.scene()), &second);
  EXPECT_EQ(Camera::main(), &second);
  // The camera keeps its main mark while disabled, so being enabled has to count before the mark
  // does.
  second.SetEnabled(false);
  EXPECT_EQ(Camera::main(t.scene()), &first);
}

TEST(Camera, AFieldOfViewThatIsNotANumberIsRefused) {
  testing_support::QuietLog log;
  TestEngine t;
  auto& camera = t.scene().CreateObject("Camera").AddComponent<Camera>();
  // Comparisons with NaN are false, so a plain range check can let it through; the setter has to
  // keep the old value instead.
  camera.SetFieldOfView(NAN);
  EXPECT_EQ(camera.fieldOfView(), 60);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "field of view is not a number"));
}

}  // namespace
