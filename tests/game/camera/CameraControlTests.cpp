/*
 * Builds a small camera rig in code, runs CameraControl through the engine's frames and reads the
 * outcome from two places: the rig's world pose, which the control steers towards its controller's
 * goals, and the camera's local position, which a shake moves away from zero. Initialize comes
 * before StartLevel or Shake in these tests; until then the control has no controller and leaves
 * the rig alone. The last test loads the main scene instead and measures the camera at five frame
 * rates.
 */
#include "game/camera/CameraControl.h"

#include "engine/input/Joystick.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::Vector3;
using NewGame::CameraControl;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

/// A rig pitched 20 degrees down with the main camera as its child at local zero.
struct RigScene {
  // Stays first: the references below are initialised from its scene in the order they are
  // declared.
  testing_support::TestEngine t;
  engine::SceneObject& rig = t.scene().CreateObject("Rig");
  engine::SceneObject& cameraObject = t.scene().CreateObject("Main Camera", &rig.transform());
  engine::Camera& camera = cameraObject.AddComponent<engine::Camera>();
  CameraControl& control = rig.AddComponent<CameraControl>();
  NewGame::Level& level = t.scene().CreateObject("Level").AddComponent<NewGame::Level>();

  RigScene() {
    rig.transform().SetPosition({0, 5, -10});
    rig.transform().SetRotation(engine::Quaternion::AngleAxis(20, Vector3::right()));
    camera.SetFieldOfView(50);
    control.mainCamera = &camera;
    control.stiffness = 5;
  }
};

TEST(CameraControl, StartLevelRightAfterInitializeSnapsTheRigToTheCameraAndItsFieldOfView) {
  RigScene s;
  Vector3 forward = s.rig.transform().forward();
  s.control.Initialize();
  // The camera had 50 degrees when Initialize ran. The 70 set in between must not survive
  // StartLevel.
  s.camera.SetFieldOfView(70);
  s.control.StartLevel(s.level);
  ExpectNear(s.rig.transform().position(), {0, 5, -10});
  ExpectNear(s.rig.transform().forward(), forward);
  EXPECT_FLOAT_EQ(s.camera.fieldOfView(), 50);
}

TEST(CameraControl, WithALevelTheFitHoldsTheRigWithoutOneItGlidesToTheGoalsItHas) {
  for (bool withLevel : {true, false}) {
    RigScene s;
    s.control.Initialize();
    if (withLevel) s.control.StartLevel(s.level);
    s.control.controller()->PositionGoal = {0, 5, 0};
    // The target lies straight ahead of the position goal, so the goals ask for a 10 m slide along
    // z and no turn.
    s.control.controller()->TargetGoal = Vector3{0, 5, 0} + s.rig.transform().forward();
    s.t.StepFrames(30);
    if (withLevel) {
      ExpectNear(s.rig.transform().position(), {0, 5, -10}, 1e-3f);
    } else {
      // Starting from z = -10 with the goal at 0, the rig must be past half way but not there yet,
      // which rules out both a snap and a standstill.
      EXPECT_GT(s.rig.transform().position().z, -5);
      EXPECT_LT(s.rig.transform().position().z, 0);
    }
  }
}

TEST(CameraControl, ANewShakeCompletesThePreviousOneFirstSoShakesNeverStack) {
  RigScene s;
  s.control.Initialize();
  s.control.Shake();
  // Held here because the control's current shake is another one after the second call.
  auto first = s.control.currentShake();
  s.t.StepFrames(3);
  // Without an offset at this point, the check for zero after the second shake would prove
  // nothing.
  ASSERT_NE(s.cameraObject.transform().localPosition(), Vector3::zero());
  int completions = 0;
  first->OnComplete([&] { ++completions; });
  s.control.Shake();
  // No frame runs between the call and these checks, so the old shake has to complete, and the
  // camera return to zero, inside Shake itself.
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(first->active());
  EXPECT_EQ(s.cameraObject.transform().localPosition(), Vector3::zero());
  auto second = s.control.currentShake();
  EXPECT_TRUE(second->active());

  s.t.StepFrames(2);
  float reach = s.cameraObject.transform().localPosition().magnitude();
  EXPECT_GT(reach, 0);
  // A shake may reach 0.2 on each axis, so the longest offset is the cube's diagonal, about 0.346,
  // plus a little for rounding.
  EXPECT_LE(reach, std::sqrt(3 * 0.2f * 0.2f) + 1e-4f);
  s.t.StepSeconds(0.2);
  EXPECT_FALSE(second->active());
  EXPECT_EQ(s.cameraObject.transform().localPosition(), Vector3::zero());
}

TEST(CameraControl, TheRigFollowsAShakeSlightlyAndKeepsThatOffsetAfterwards) {
  RigScene s;
  s.control.Initialize();
  s.control.StartLevel(s.level);
  s.control.Shake();
  s.t.StepSeconds(0.3);
  Vector3 after = s.rig.transform().position();
  // The lower bound shows that the rig moved at all, the upper one that it moved by less than a
  // shake's reach on one axis.
  EXPECT_GT((after - Vector3{0, 5, -10}).magnitude(), 1e-4f);
  EXPECT_LT((after - Vector3{0, 5, -10}).magnitude(), 0.2f);
  s.t.StepSeconds(0.5);
  // Compared with where the shake left the rig, not with its start: nothing draws it back once the
  // shake is over.
  ExpectNear(s.rig.transform().position(), after, 1e-4f);
  EXPECT_EQ(s.cameraObject.transform().localPosition(), Vector3::zero());
}

TEST(CameraControl, DoesNothingEachFrameBeforeInitialize) {
  RigScene s;
  s.t.StepFrames(5);
  ExpectNear(s.rig.transform().position(), {0, 5, -10});
  EXPECT_EQ(s.control.controller(), nullptr);
}

}  // namespace

namespace {

TEST(CameraControl, AShakeCutShortByDisablingOrDestroyingTheControlLeavesTheCameraAtZero) {
  for (bool destroy : {false, true}) {
    RigScene s;
    s.control.Initialize();
    s.control.Shake();
    s.t.StepFrames(3);
    ASSERT_NE(s.cameraObject.transform().localPosition(), Vector3::zero());
    if (destroy)
      s.t.scene().Destroy(s.control);
    else
      s.control.SetEnabled(false);
    s.t.StepFrames(1);
    EXPECT_EQ(s.cameraObject.transform().localPosition(), Vector3::zero()) << (destroy ? "destroyed" : "disabled");
    // Long enough for an uninterrupted shake to have ended, so one still running unseen would have
    // moved the camera in this time.
    s.t.StepSeconds(0.3);
    EXPECT_EQ(s.cameraObject.transform().localPosition(), Vector3::zero()) << (destroy ? "destroyed" : "disabled");
  }
}

// The camera is a child of the rig and goes with it, so a shake that outlived the control would
// have nothing left to move. The frames after the removal must run through.
TEST(CameraControl, DestroyingTheWholeRigMidShakeIsSafe) {
  RigScene s;
  s.control.Initialize();
  s.control.Shake();
  s.t.StepFrames(3);
  s.t.scene().Destroy(s.rig);
  s.t.StepFrames(3);
  EXPECT_EQ(s.t.scene().Find("Rig"), nullptr);
}

}  // namespace

// The game's own rig, with the level's camera rig gliding the camera every frame: however slow the
// frames, the shell's control must neither turn the camera (a tilt up shows the sky) nor leave it
// anywhere but where the glide put it.
TEST(CameraControl, AtAnyFrameRateTheCameraKeepsItsViewAndStaysWhereTheGlidePutsIt) {
  for (double fps : {60.0, 20.0, 12.0, 8.0, 4.0}) {
    testing_support::QuietLog log;
    testing_support::TestEngine t(1.0 / fps);
    ASSERT_TRUE(t.engine().LoadScene("Scenes/Main"));
    t.StepFrames(1);
    const engine::Camera& camera = engine::Deref(engine::Camera::main(t.scene()));
    const Vector3 view = camera.transform().forward();
    auto* stick = t.scene().FindFirst<engine::Joystick>();
    ASSERT_NE(stick, nullptr);
    // Held for the whole run, so that the camera has a moving player to glide after.
    stick->SetValues(0.4f, 1);
    float worstTurn = 0, worstLeap = 0;
    Vector3 before = camera.transform().position();
    // Three seconds at each rate: 180 frames at 60 a second, but only 12 at 4.
    for (int frame = 0; frame < static_cast<int>(3 * fps); ++frame) {
      t.StepFrames(1);
      // Measured against the view at the start rather than the frame before, so a slow drift adds
      // up and is caught.
      worstTurn = std::max(worstTurn, Vector3::Angle(camera.transform().forward(), view));
      const Vector3 now = camera.transform().position();
      // Distance per frame times frames per second gives a speed, so one limit serves each rate:
      // 40 m/s allows about 0.67 m a frame at 60 but 10 m at 4.
      worstLeap = std::max(worstLeap, (now - before).magnitude() * static_cast<float>(fps));
      before = now;
    }
    EXPECT_LT(worstTurn, 0.5f) << fps << " frames a second: degrees the view turned";
    EXPECT_LT(worstLeap, 40.0f) << fps << " frames a second: metres a second the camera leapt";
  }
}
