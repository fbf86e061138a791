/*
 * Checks the geometry and the smoothing of CameraController. The fitting calls only set goals: a
 * position from which given points or a sphere fill the view within margins, and a point to look
 * at. ManualUpdate then moves the controller's own state part of the way to the goals and writes
 * it to the camera, while Converge goes there at once. Expected values are worked out by hand for
 * a view whose half height equals the distance.
 */
#include "kit/camera/CameraController.h"

#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::Vector3;
using Vantor::CameraController;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

/// A camera with tV = tan(45 degrees) = 1 and tH = 0.5, at `position` looking along +z.
struct CameraScene {
  testing_support::TestEngine t;
  engine::SceneObject& object = t.scene().CreateObject("Camera");
  engine::Camera& camera = object.AddComponent<engine::Camera>();

  explicit CameraScene(Vector3 position = Vector3::zero()) {
    camera.SetFieldOfView(90);
    camera.SetAspect(0.5f);
    object.transform().SetPosition(position);
  }
};

TEST(CameraController, StartsWithGoalsAndStateAtTheCameraOneUnitApart) {
  CameraScene s({1, 2, 3});
  CameraController controller(s.camera, s.object.transform(), true);
  ExpectNear(controller.PositionGoal, {1, 2, 3});
  // The camera looks along +z, so the look-at point one unit ahead of (1, 2, 3) is (1, 2, 4).
  ExpectNear(controller.TargetGoal, {1, 2, 4});
  ExpectNear(controller.UpVectorGoal, Vector3::up());
  ExpectNear(controller.target(), {1, 2, 4});
  EXPECT_FLOAT_EQ(controller.FieldOfViewGoal, 90);
  EXPECT_FLOAT_EQ(controller.Stiffness, 1);
}

TEST(CameraController, FitByMovePlacesTheCameraSoThePointsTouchTheMarginedEdges) {
  struct Case {
    const char* what;
    std::vector<Vector3> points;
    float top;
    Vector3 expected;
  };
  // The two points are 2 apart in height, so half of that, 1, needs a distance of 1: z = 13 - 1 =
  // 12. A top margin of 0.25 of the full height lowers the top edge's slope from 1 to 0.5. From y
  // = 2.333 at distance 1.333, the upper point is 0.667 up, slope 0.5, and the lower one 1.333
  // down, slope 1.
  const Case cases[] = {
      {"no points hold the camera where it is", {}, 0, {1, 2, 3}},
      {"one point has no extent", {{1, 2, 13}}, 0, {1, 2, 13}},
      {"two points touch top and bottom", {{1, 3, 13}, {1, 1, 13}}, 0, {1, 2, 12}},
      {"a top margin lowers the top edge", {{1, 3, 13}, {1, 1, 13}}, 0.25f, {1, 2 + 1.0f / 3.0f, 3 + 26.0f / 3.0f}},
  };
  for (const Case& c : cases) {
    CameraScene s({1, 2, 3});
    CameraController controller(s.camera, s.object.transform(), true);
    // The direction has length 2 on purpose: the length must not change the fitted position, only
    // how far ahead the look-at goal lies.
    controller.FitByMove({0, 0, 2}, c.top, 0, 0, 0, c.points);
    ExpectNear(controller.PositionGoal, c.expected);
    // The look-at goal is the position plus the raw forward argument.
    ExpectNear(controller.TargetGoal, c.expected + Vector3{0, 0, 2});
  }
}

TEST(CameraController, FitByMoveKeepsTheEarlierPointAmongEqualExtremesAndWorksInTheViewFrame) {
  CameraScene s;
  CameraController controller(s.camera, s.object.transform(), true);
  // Looking along +x: local x is world -z, local z is world x.
  controller.FitByMove({1, 0, 0}, 0, 0, 0, 0, {{10, 1, 0}, {10, -1, 0}});
  // A half height of 1 needs a distance of 1, now measured back along x: 10 - 1 = 9.
  ExpectNear(controller.PositionGoal, {9, 0, 0});
  ExpectNear(controller.TargetGoal, {10, 0, 0});
}

TEST(CameraController, FitByMoveSphereStandsBackByTheWiderOfTheTwoFits) {
  CameraScene s;
  CameraController controller(s.camera, s.object.transform(), true);
  controller.FitByMoveSphere({0, 0, 1}, {4, 5, 6}, 1, 0, 0);
  // dV = 1, dH = 1 / (1 x 0.5) = 2.
  ExpectNear(controller.PositionGoal, {4, 5, 4});
  // The wider fit is 2, so the camera stands at z = 6 - 2 = 4 and looks at the sphere's centre.
  ExpectNear(controller.TargetGoal, {4, 5, 6});

  // The larger radius affects only the vertical fit: dV becomes 1.25 while dH stays 2 and still
  // decides, so z remains 4.
  controller.FitByMoveSphere({0, 0, 1}, {4, 5, 6}, 1, 0.2f, 0);
  // r' = 1.25; both points rise by (0.2 - 0) x 1.25.
  ExpectNear(controller.PositionGoal, {4, 5.25f, 4});
  ExpectNear(controller.TargetGoal, {4, 5.25f, 6});
}

TEST(CameraController, ConvergeJumpsToTheGoalsAndSetsTheFieldOfViewEvenWithoutFovSmoothing) {
  CameraScene s;
  CameraController controller(s.camera, s.object.transform(), false);
  controller.PositionGoal = {0, 0, -5};
  controller.TargetGoal = {0, 0, 5};
  // The flag is off, yet Converge must apply this goal; ManualUpdate with the same flag would not.
  controller.FieldOfViewGoal = 40;
  controller.Converge();
  ExpectNear(s.object.transform().position(), {0, 0, -5});
  ExpectNear(s.object.transform().forward(), {0, 0, 1});
  EXPECT_FLOAT_EQ(s.camera.fieldOfView(), 40);
}

TEST(CameraController, ASmoothingStepOfOneLandsOnTheGoalsAndOfZeroOnlyReappliesTheState) {
  CameraScene s;
  CameraController controller(s.camera, s.object.transform(), true);
  controller.PositionGoal = {5, 0, 0};
  controller.TargetGoal = {8, 0, 0};  // looking along +x, 3 units ahead
  controller.FieldOfViewGoal = 50;
  // The step's weight k is Stiffness times the time passed, so 2 x 0.5 s gives exactly 1 below.
  controller.Stiffness = 2;

  s.object.transform().SetPosition({7, 7, 7});  // moved by someone else: k = 0 puts it back
  controller.ManualUpdate(0);
  ExpectNear(s.object.transform().position(), Vector3::zero());
  // The goals lie elsewhere, but a weight of 0 leaves the controller's state at its starting
  // values.
  ExpectNear(controller.target(), {0, 0, 1});
  EXPECT_FLOAT_EQ(s.camera.fieldOfView(), 90);

  controller.ManualUpdate(0.5f);  // k = 1
  ExpectNear(controller.position(), {5, 0, 0});
  ExpectNear(controller.target(), {8, 0, 0}, 1e-3f);
  ExpectNear(s.object.transform().forward(), {1, 0, 0}, 1e-3f);
  EXPECT_FLOAT_EQ(s.camera.fieldOfView(), 50);
}

TEST(CameraController, ASmoothingStepTurnsTheViewByAngleAndEasesTheLookDistanceSeparately) {
  CameraScene s;
  CameraController controller(s.camera, s.object.transform(), true);
  controller.TargetGoal = {3, 0, 0};  // a quarter turn and three times as far
  // Stiffness is still 1, so k = 0.5.
  controller.ManualUpdate(0.5f);
  // Half the turn (45 degrees) and half the way from distance 1 to 3.
  float half = std::sqrt(0.5f);
  // The target is 2 units away at 45 degrees, about (1.41, 0, 1.41). Blending the two targets in a
  // straight line would give (1.5, 0, 0.5) instead.
  ExpectNear(controller.target(), Vector3{half, 0, half} * 2, 1e-3f);
}

TEST(CameraController, WithoutFovSmoothingTheStepLeavesTheFieldOfViewAlone) {
  CameraScene s;
  CameraController controller(s.camera, s.object.transform(), false);
  controller.FieldOfViewGoal = 30;
  controller.ManualUpdate(0.5f);
  EXPECT_FLOAT_EQ(s.camera.fieldOfView(), 90);

  // A second controller on the same camera starts from the untouched 90 degrees; half the way to
  // 30 is 60.
  CameraController smoothing(s.camera, s.object.transform(), true);
  smoothing.FieldOfViewGoal = 30;
  smoothing.ManualUpdate(0.5f);
  EXPECT_FLOAT_EQ(s.camera.fieldOfView(), 60);
}

}  // namespace
